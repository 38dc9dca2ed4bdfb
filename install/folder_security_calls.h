#pragma once
// Every call that makes, examines or secures the product folder goes through
// this one table. A test puts wrappers in its place to see the exact
// descriptor handed to Windows (Wine keeps none, so reading it back proves
// nothing), or to make Windows report a folder owner or a reparse point that
// the test machine cannot produce.
#include "common/replaceable_calls.h"

#include <windows.h>
#include <aclapi.h>

struct FolderSecurityCalls {
    decltype(&::CreateDirectoryW) CreateDirectoryW;
    decltype(&::CreateFileW) CreateFileW;
    decltype(&::GetFileAttributesW) GetFileAttributesW;
    decltype(&::GetFileInformationByHandle) GetFileInformationByHandle;
    decltype(&::GetSecurityInfo) GetSecurityInfo;
    decltype(&::SetSecurityInfo) SetSecurityInfo;
};

ReplaceableCalls<FolderSecurityCalls>& FolderSecurity();
