#pragma once
// "install.log" in the product folder: a line for each step after the copy
// that failed without stopping the install (the product is there and works),
// so that the user or support can tell why Windows does not list it, say.
// Uninstall.bat removes it with the product.
#include <windows.h>

#include <string>

struct StepFailure {
    std::wstring step;    // what was not done, "写入卸载项"
    std::wstring reason;  // FailureReason of the Windows error, or a sentence
};

// "<yyyy-mm-dd hh:mm:ss>\t<step>\t<reason>" and CR LF.
std::wstring InstallLogLine(const SYSTEMTIME& localTime, const StepFailure& failure);

// "错误 <code>：<the system's message>"; a code above 0xFFFF (an HRESULT) in
// hexadecimal.
std::wstring FailureReason(DWORD code);

// Appends the line for now to productFolder\install.log, in UTF-8; false when
// the file cannot be written.
bool AppendInstallLog(const std::wstring& productFolder, const StepFailure& failure);
