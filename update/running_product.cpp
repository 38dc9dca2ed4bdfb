/*
 * Tells whether any process still runs a given program file and waits for all of them to end. Each
 * round takes a process snapshot, keeps the entries whose file name matches, and opens them. It
 * then keeps only those still running whose full image path, in long form, is that exact file.
 * StopProduct starts the product's kill command and then relies on this wait, since the kill only
 * starts a command.
 */
#include "running_product.h"

#include "common/command_runner.h"
#include "common/file_names.h"
#include "common/scoped_handle.h"

#include <tlhelp32.h>

#include <vector>

namespace {

std::wstring LongPath(const std::wstring& path)
{
    std::vector<wchar_t> buffer(32768, L'\0');
    DWORD n = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    // A result of zero means failure, and one not below the buffer size is the size it would need;
    // either way the path is kept as given. The long form lets a short 8.3 name compare equal to
    // its long one.
    return n > 0 && n < buffer.size() ? std::wstring(buffer.data(), n) : path;
}

bool RunsImage(HANDLE process, const std::wstring& imagePath)
{
    std::vector<wchar_t> image(32768, L'\0');
    DWORD length = static_cast<DWORD>(image.size());
    // On return, length holds the characters written without the terminator, so the string has no
    // trailing zeros.
    return QueryFullProcessImageNameW(process, 0, image.data(), &length) &&
           SameName(LongPath(std::wstring(image.data(), length)), imagePath);
}

// The processes whose image is that file, opened so they can be waited for.
std::vector<ScopedHandle> ProcessesRunning(const std::wstring& imagePath)
{
    std::vector<ScopedHandle> running;
    ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return running;
    const std::wstring name = FileNameOf(imagePath);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
         more = Process32NextW(snapshot.Get(), &entry)) {
        // The name compare is a cheap filter; only matching entries are opened and checked by full
        // path.
        if (!SameName(entry.szExeFile, name))
            continue;
        ScopedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                         entry.th32ProcessID));
        // One that has ended but is still listed runs nothing any more.
        if (process && WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT &&
            RunsImage(process.Get(), imagePath))
            running.push_back(std::move(process));
    }
    return running;
}

}  // namespace

bool WaitUntilImageFree(const std::wstring& imagePath, DWORD timeoutMs)
{
    const std::wstring image = LongPath(imagePath);
    const ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;) {
        // The snapshot is taken again each round, so a process started meanwhile is found too; the
        // loop ends only on an empty list or at the deadline.
        std::vector<ScopedHandle> running = ProcessesRunning(image);
        if (running.empty())
            return true;
        for (const ScopedHandle& process : running) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline)
                return false;
            // Each wait gets only the time left, so all waits together stay within timeoutMs; its
            // result is ignored because the next snapshot decides.
            WaitForSingleObject(process.Get(), static_cast<DWORD>(deadline - now));
        }
    }
}

bool StopProduct(const std::wstring& programFolder, DWORD timeoutMs)
{
    KillProcessByName("Morvane.exe");
    return WaitUntilImageFree(programFolder + L"\\Morvane.exe", timeoutMs);
}
