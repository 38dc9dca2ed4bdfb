#include "product_lock.h"

#include "common/file_names.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const wchar_t kLockName[] = L"update.lock";
constexpr DWORD kRecheckMs = 100;

ScopedHandle TryOpenExclusively(const std::wstring& path)
{
    // Others may read who holds it, never write: a second writer is refused.
    return ScopedHandle(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool WriteOwner(HANDLE file)
{
    const std::string text = std::to_string(GetCurrentProcessId());
    DWORD written = 0;
    return SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0 && SetEndOfFile(file) &&
           WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

DWORD ReadOwner(const std::wstring& path)
{
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    char text[16] = {};
    DWORD got = 0;
    if (!file || !ReadFile(file.Get(), text, sizeof text - 1, &got, nullptr))
        return 0;
    return static_cast<DWORD>(std::strtoul(text, nullptr, 10));
}

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK TakeVisibleWindowOf(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window))
        return TRUE;
    search->found = window;
    return FALSE;
}

// The holder is an updater of this folder, not a program that took the
// number of one that ended; an updater renamed aside still runs from here.
bool IsUpdaterOf(HANDLE process, const std::wstring& programFolder)
{
    std::vector<wchar_t> image(32768, L'\0');
    DWORD length = static_cast<DWORD>(image.size());
    if (!QueryFullProcessImageNameW(process, 0, image.data(), &length))
        return false;
    const std::wstring path(image.data(), length);
    return SameName(FolderOf(path), programFolder) &&
           SameName(FileNameOf(path).substr(0, 10), L"update.exe");
}

bool BringWindowOfToFront(DWORD processId)
{
    WindowSearch search{processId, nullptr};
    EnumWindows(TakeVisibleWindowOf, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return false;
    if (IsIconic(search.found))
        ShowWindow(search.found, SW_RESTORE);
    SetForegroundWindow(search.found);
    return true;
}

}  // namespace

ProductLock::~ProductLock()
{
    if (!m_file)
        return;
    m_file.Reset();
    DeleteFileW(m_path.c_str());  // refused while a copy still holds it
}

LockResult ProductLock::Acquire(const std::wstring& programFolder, DWORD timeoutMs,
                                bool bringToFront)
{
    m_path = programFolder + L"\\" + kLockName;
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        m_file = TryOpenExclusively(m_path);
        if (m_file && WriteOwner(m_file.Get()))
            return LockResult::Acquired;
        m_file.Reset();
        const ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return LockResult::Busy;
        const DWORD wait = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, kRecheckMs));
        const DWORD owner = ReadOwner(m_path);
        ScopedHandle process(owner != 0 && owner != GetCurrentProcessId()
                                 ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION,
                                               FALSE, owner)
                                 : nullptr);
        if (process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT &&
            IsUpdaterOf(process.Get(), programFolder)) {
            if (!bringToFront)
                return LockResult::Busy;
            if (BringWindowOfToFront(owner))
                return LockResult::OtherUpdaterShown;
            // Its window is still to come, or it is about to end.
            WaitForSingleObject(process.Get(), wait);
        } else {
            // Held by what its dead owner started: the copy, which ends on
            // its own; nothing signals that to this process.
            Sleep(wait);
        }
    }
}
