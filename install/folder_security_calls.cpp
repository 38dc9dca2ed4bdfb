#include "folder_security_calls.h"

ReplaceableCalls<FolderSecurityCalls>& FolderSecurity()
{
    // Made on first use, holding the platform's own functions until a test replaces them.
    static ReplaceableCalls<FolderSecurityCalls> table({&::CreateDirectoryW, &::CreateFileW, &::GetFileAttributesW,
                                                        &::GetFileInformationByHandle, &::GetSecurityInfo,
                                                        &::SetSecurityInfo});
    return table;
}
