#pragma once
// Every call that makes, examines or secures the product folder goes through
// this one table. The program never changes it; a test puts wrappers in its
// place to see the exact descriptor handed to Windows (Wine keeps none, so
// reading it back proves nothing), or to make Windows report a folder owner
// or a reparse point that the test machine cannot produce.
#include <windows.h>
#include <aclapi.h>

struct FolderSecurityCalls {
    decltype(&::CreateDirectoryW) CreateDirectoryW;
    decltype(&::CreateFileW) CreateFileW;
    decltype(&::GetFileInformationByHandle) GetFileInformationByHandle;
    decltype(&::GetSecurityInfo) GetSecurityInfo;
    decltype(&::SetSecurityInfo) SetSecurityInfo;
};

// The table in use.
const FolderSecurityCalls& FolderSecurity();

// The platform's own functions.
const FolderSecurityCalls& PlatformFolderSecurityCalls();

// Puts `calls` in place of the table in use and returns the one it replaced.
FolderSecurityCalls ReplaceFolderSecurityCalls(const FolderSecurityCalls& calls);
