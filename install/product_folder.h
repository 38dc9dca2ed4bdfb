#pragma once
// The product folder under the install route, made or taken before anything
// is copied into it. update.exe, Uninstall.bat and delskin.bat run from it
// as administrator later, so only administrators may change what it holds:
// a folder made under "C:\" or a data drive's root would otherwise inherit
// "Authenticated Users: Modify", and one that a user made (or a junction of
// that name) would stay theirs.
#include <windows.h>

#include <string>
#include <vector>

// The descriptor the product folder gets: owner Administrators; SYSTEM and
// Administrators full control, Users read and execute, each inherited by
// every file and folder below; protected, so nothing comes from the route.
class ProductFolderDescriptor {
public:
    ProductFolderDescriptor();
    ProductFolderDescriptor(const ProductFolderDescriptor&) = delete;
    ProductFolderDescriptor& operator=(const ProductFolderDescriptor&) = delete;

    bool Valid() const { return m_valid; }
    PSECURITY_DESCRIPTOR Descriptor() { return &m_descriptor; }
    PSID Owner() { return m_administrators.data(); }
    PACL Dacl() { return reinterpret_cast<PACL>(m_dacl.data()); }

private:
    std::vector<BYTE> m_system;
    std::vector<BYTE> m_administrators;
    std::vector<BYTE> m_users;
    std::vector<BYTE> m_dacl;
    SECURITY_DESCRIPTOR m_descriptor = {};
    bool m_valid = false;
};

enum class ProductFolderOutcome {
    Created,            // made here, with the descriptor
    Secured,            // there already, a real folder owned by Administrators or
                        // SYSTEM; it now has the descriptor
    ReparsePoint,       // a junction or link stands in its place: refused
    NotAdministrators,  // owned by someone else, who could change it: refused
    NotAFolder,         // a file of that name: refused
    CannotCreate,       // Windows would not make it (error below)
    CannotSecure,       // it could not be opened, examined or given the descriptor
};

struct ProductFolderResult {
    ProductFolderOutcome outcome;
    DWORD error;  // the Windows error of CannotCreate and CannotSecure, else 0

    bool Ready() const
    {
        return outcome == ProductFolderOutcome::Created || outcome == ProductFolderOutcome::Secured;
    }
};

// Makes the product folder (and the route's missing folders above it, as
// Xcopy /i did), or takes the one there; see the outcomes. Every call goes
// through FolderSecurity().
ProductFolderResult PrepareProductFolder(const std::wstring& productFolder);
