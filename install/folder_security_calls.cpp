#include "folder_security_calls.h"

namespace {

const FolderSecurityCalls kPlatformCalls = {
    &::CreateDirectoryW, &::CreateFileW, &::GetFileInformationByHandle, &::GetSecurityInfo,
    &::SetSecurityInfo,
};

FolderSecurityCalls g_calls = kPlatformCalls;

}  // namespace

const FolderSecurityCalls& FolderSecurity()
{
    return g_calls;
}

const FolderSecurityCalls& PlatformFolderSecurityCalls()
{
    return kPlatformCalls;
}

FolderSecurityCalls ReplaceFolderSecurityCalls(const FolderSecurityCalls& calls)
{
    FolderSecurityCalls previous = g_calls;
    g_calls = calls;
    return previous;
}
