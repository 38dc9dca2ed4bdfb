/*
 * Turns a failed step into one dated, tab-separated line, with the reason built from a Windows
 * error code and the system's own text for it, and appends that line to the product folder's log
 * in UTF-8.
 */
#include "install_log.h"

#include "common/scoped_handle.h"

#include <cwchar>
#include <string>

namespace {

std::string ToUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    // The first call, with no buffer, returns the byte count; the second fills the string. A count
    // of 0 leaves the string empty.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], size, nullptr,
                        nullptr);
    return utf8;
}

std::wstring SystemMessage(DWORD code)
{
    wchar_t* message = nullptr;
    // The system allocates the text itself; owned takes it, and a code with no known text gives
    // length 0 and so an empty message.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    ScopedLocalMemory owned(message);
    std::wstring text(message != nullptr ? message : L"", length);
    // One line: the system ends its messages with a line break.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text;
}

}  // namespace

std::wstring InstallLogLine(const SYSTEMTIME& localTime, const StepFailure& failure)
{
    wchar_t time[32] = {};
    swprintf(time, 32, L"%04u-%02u-%02u %02u:%02u:%02u", localTime.wYear, localTime.wMonth, localTime.wDay,
             localTime.wHour, localTime.wMinute, localTime.wSecond);
    return std::wstring(time) + L"\t" + failure.step + L"\t" + failure.reason + L"\r\n";
}

std::wstring FailureReason(DWORD code)
{
    wchar_t number[16] = {};
    // Code 5 gives "5"; 0x80070005 gives "0x80070005".
    swprintf(number, 16, code > 0xFFFF ? L"0x%08lX" : L"%lu", static_cast<unsigned long>(code));
    return L"错误 " + std::wstring(number) + L"：" + SystemMessage(code);
}

bool AppendInstallLog(const std::wstring& productFolder, const StepFailure& failure)
{
    const std::wstring path = productFolder + L"\\install.log";
    // FILE_APPEND_DATA puts every write at the file's end, OPEN_ALWAYS makes the file on the first
    // failure, and FILE_SHARE_READ lets it be read meanwhile.
    ScopedHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    const std::string line = ToUtf8(InstallLogLine(now, failure));
    DWORD written = 0;
    // A write that stops short counts as failed.
    return WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
           written == line.size();
}
