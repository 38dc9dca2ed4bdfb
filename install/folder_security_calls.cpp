#include "folder_security_calls.h"

ReplaceableCalls<FolderSecurityCalls>& FolderSecurity()
{
    static ReplaceableCalls<FolderSecurityCalls> table({&::CreateDirectoryW, &::CreateFileW,
                                                        &::GetFileInformationByHandle, &::GetSecurityInfo,
                                                        &::SetSecurityInfo});
    return table;
}
