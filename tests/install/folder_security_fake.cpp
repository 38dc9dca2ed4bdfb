/*
 * Puts two fakes into the installer's folder security call table for the life of a
 * ScopedFolderReplies. The file information fake ORs extra attribute bits into whatever the
 * platform call reports. The security fake, when an owner is set, builds a descriptor from the
 * SDDL string "O:" plus that owner and returns its owner. Both read one file-level FolderReplies
 * that the constructor fills and the destructor resets to defaults, so nested scopes share it.
 */
#include "folder_security_fake.h"

#include <sddl.h>

#include <string>

namespace {

FolderReplies g_replies;

BOOL WINAPI FileInformationFake(HANDLE file, LPBY_HANDLE_FILE_INFORMATION information)
{
    BOOL read = FolderSecurity().Platform().GetFileInformationByHandle(file, information);
    information->dwFileAttributes |= g_replies.addedAttributes;
    return read;
}

DWORD WINAPI GetSecurityInfoFake(HANDLE handle, SE_OBJECT_TYPE type, SECURITY_INFORMATION what, PSID* owner,
                                 PSID* group, PACL* dacl, PACL* sacl, PSECURITY_DESCRIPTOR* descriptor)
{
    if (g_replies.owner == nullptr)
        return FolderSecurity().Platform().GetSecurityInfo(handle, type, what, owner, group, dacl, sacl,
                                                              descriptor);
    // As Windows does: the owner lies inside the descriptor the caller frees
    // with LocalFree.
    PSECURITY_DESCRIPTOR made = nullptr;
    const std::wstring sddl = std::wstring(L"O:") + g_replies.owner;
    // The fake returns the conversion's error code, because GetSecurityInfo reports errors by its
    // return value.
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &made, nullptr))
        return GetLastError();
    BOOL defaulted = FALSE;
    GetSecurityDescriptorOwner(made, owner, &defaulted);
    *descriptor = made;
    return ERROR_SUCCESS;
}

}  // namespace

ScopedFolderReplies::ScopedFolderReplies(const FolderReplies& replies, FolderSecurityCalls base)
{
    g_replies = replies;
    base.GetFileInformationByHandle = FileInformationFake;
    base.GetSecurityInfo = GetSecurityInfoFake;
    // Replace returns the table that was in force before, and the destructor puts it back.
    m_previous = FolderSecurity().Replace(base);
}

ScopedFolderReplies::~ScopedFolderReplies()
{
    FolderSecurity().Replace(m_previous);
    g_replies = FolderReplies();
}
