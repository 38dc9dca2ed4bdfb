#pragma once
// Makes Windows, as the installer sees it through its folder security call
// table, report what a Wine prefix cannot: a folder's owner (Wine reports the
// Unix user for every file) or a reparse point. For one scope; every other
// call stays Windows' own.
#include "folder_security_calls.h"

struct FolderReplies {
    const wchar_t* owner = nullptr;  // as SDDL ("BA", "S-1-5-21-..."); null: Windows' answer
    DWORD addedAttributes = 0;       // added to the attributes the folder has
};

class ScopedFolderReplies {
public:
    // base: the table the fakes go into (the spies of a test, say).
    explicit ScopedFolderReplies(const FolderReplies& replies,
                                 FolderSecurityCalls base = FolderSecurity().Platform());
    ~ScopedFolderReplies();
    ScopedFolderReplies(const ScopedFolderReplies&) = delete;
    ScopedFolderReplies& operator=(const ScopedFolderReplies&) = delete;

private:
    FolderSecurityCalls m_previous;
};
