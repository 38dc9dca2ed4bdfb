/*
 * Gives the product folder fixed permissions before anything is copied into it: full access for
 * SYSTEM and Administrators, read and execute for Users, inherited by everything below, with the
 * parent's entries shut out. PrepareProductFolder builds the descriptor, makes the missing parent
 * folders and creates the product folder with that descriptor. When the folder is already there,
 * SecureExistingFolder checks through a single handle that it is a real folder owned by
 * Administrators or SYSTEM, and then writes the descriptor's owner and DACL. The folder calls go
 * through FolderSecurity().Current().
 */
#include "product_folder.h"

#include "folder_security_calls.h"

#include "common/scoped_handle.h"

namespace {

// What Users get: they can read and run the product, but not change it.
constexpr DWORD kReadAndExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;
// Each entry passes to files and subfolders alike, so copied files take these rights.
constexpr BYTE kInheritedBelow = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;

bool MakeSid(WELL_KNOWN_SID_TYPE type, std::vector<BYTE>& sid)
{
    // SECURITY_MAX_SID_SIZE fits any SID; the spare bytes do no harm, since later sizes come from
    // GetLengthSid.
    DWORD size = SECURITY_MAX_SID_SIZE;
    sid.assign(size, 0);
    return CreateWellKnownSid(type, nullptr, sid.data(), &size) != 0;
}

DWORD AceSize(PSID sid)
{
    // The ACE structure ends in a DWORD where the SID begins, so that DWORD is taken off and the
    // SID's real length added.
    return static_cast<DWORD>(sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(sid);
}

bool OwnedByAdministrators(PSID owner)
{
    // A folder without an owner counts as not owned by administrators.
    return owner != nullptr &&
           (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || IsWellKnownSid(owner, WinLocalSystemSid));
}

// The route's missing folders, as Xcopy /i made them: plain folders that
// inherit from theirs. The product folder below them is what is protected.
void CreateRouteFolders(const std::wstring& productFolder)
{
    // "C:\A\B\Vemora" tries "C:", "C:\A" and "C:\A\B"; failures, such as folders that already
    // exist, are ignored. The last part has no backslash after it, so it is left to
    // PrepareProductFolder.
    for (size_t at = productFolder.find(L'\\', 1); at != std::wstring::npos;
         at = productFolder.find(L'\\', at + 1))
        CreateDirectoryW(productFolder.substr(0, at).c_str(), nullptr);
}

// A folder that was there: taken only as what it claims to be, examined and
// secured through one handle, so it cannot be swapped between the two. The
// handle does not share deletion: on Windows nobody renames it meanwhile.
ProductFolderResult SecureExistingFolder(const std::wstring& productFolder,
                                         ProductFolderDescriptor& descriptor)
{
    const FolderSecurityCalls& calls = FolderSecurity().Current();
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all; FILE_FLAG_OPEN_REPARSE_POINT
    // opens a link itself, not its target.
    ScopedHandle folder(calls.CreateFileW(productFolder.c_str(), READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                          nullptr));
    if (!folder)
        return {ProductFolderOutcome::CannotSecure, GetLastError()};
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!calls.GetFileInformationByHandle(folder.Get(), &information))
        return {ProductFolderOutcome::CannotSecure, GetLastError()};
    // The path's own attributes as well: a system that opens a link's target
    // even when asked for the link itself (Wine does) still shows the link.
    const DWORD pathAttributes = calls.GetFileAttributesW(productFolder.c_str());
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        (pathAttributes != INVALID_FILE_ATTRIBUTES && (pathAttributes & FILE_ATTRIBUTE_REPARSE_POINT)))
        return {ProductFolderOutcome::ReparsePoint, 0};
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {ProductFolderOutcome::NotAFolder, 0};

    // owner points into the block that owned frees at the function's end, so it remains valid for
    // the check below.
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR rawOwned = nullptr;
    DWORD error = calls.GetSecurityInfo(folder.Get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                                        nullptr, nullptr, nullptr, &rawOwned);
    ScopedLocalMemory owned(rawOwned);
    if (error != ERROR_SUCCESS)
        return {ProductFolderOutcome::CannotSecure, error};
    if (!OwnedByAdministrators(owner))
        return {ProductFolderOutcome::NotAdministrators, 0};

    // PROTECTED_DACL_SECURITY_INFORMATION drops entries inherited from the parent, so only the
    // three entries of the descriptor remain.
    error = calls.SetSecurityInfo(folder.Get(), SE_FILE_OBJECT,
                                  OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
                                      PROTECTED_DACL_SECURITY_INFORMATION,
                                  descriptor.Owner(), nullptr, descriptor.Dacl(), nullptr);
    if (error != ERROR_SUCCESS)
        return {ProductFolderOutcome::CannotSecure, error};
    return {ProductFolderOutcome::Secured, 0};
}

}  // namespace

ProductFolderDescriptor::ProductFolderDescriptor()
{
    // If any SID cannot be made, the constructor returns before m_valid is set.
    if (!MakeSid(WinLocalSystemSid, m_system) || !MakeSid(WinBuiltinAdministratorsSid, m_administrators) ||
        !MakeSid(WinBuiltinUsersSid, m_users))
        return;
    // The ACL header plus one ACE for each of the three SIDs.
    const DWORD size = static_cast<DWORD>(sizeof(ACL)) + AceSize(m_system.data()) +
                       AceSize(m_administrators.data()) + AceSize(m_users.data());
    m_dacl.assign(size, 0);
    // The && chain stops at the first failed call, so m_valid is true only when every step
    // succeeded.
    m_valid = InitializeAcl(Dacl(), size, ACL_REVISION) &&
              AddAccessAllowedAceEx(Dacl(), ACL_REVISION, kInheritedBelow, FILE_ALL_ACCESS, m_system.data()) &&
              AddAccessAllowedAceEx(Dacl(), ACL_REVISION, kInheritedBelow, FILE_ALL_ACCESS,
                                    m_administrators.data()) &&
              AddAccessAllowedAceEx(Dacl(), ACL_REVISION, kInheritedBelow, kReadAndExecute, m_users.data()) &&
              InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION) &&
              SetSecurityDescriptorOwner(&m_descriptor, Owner(), FALSE) &&
              SetSecurityDescriptorDacl(&m_descriptor, TRUE, Dacl(), FALSE) &&
              SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
}

ProductFolderResult PrepareProductFolder(const std::wstring& productFolder)
{
    ProductFolderDescriptor descriptor;
    if (!descriptor.Valid())
        return {ProductFolderOutcome::CannotSecure, GetLastError()};
    CreateRouteFolders(productFolder);
    // The descriptor is applied as the folder is created, so the folder never has the parent's
    // inherited rights, not even for a moment.
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.Descriptor(), FALSE};
    if (FolderSecurity().Current().CreateDirectoryW(productFolder.c_str(), &attributes))
        return {ProductFolderOutcome::Created, 0};
    const DWORD error = GetLastError();
    // Only "already exists" goes on to the checks; any other error is returned with its code.
    if (error != ERROR_ALREADY_EXISTS)
        return {ProductFolderOutcome::CannotCreate, error};
    return SecureExistingFolder(productFolder, descriptor);
}
