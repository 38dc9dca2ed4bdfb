/*
 * Helpers for tests that run the built kit. KitCopy copies the assembled kit into a temporary
 * folder through CopyTree, and LayOutSmallKit writes the least an installer needs. FilesBelow
 * lists a folder's files as sorted relative paths, and FolderState turns that list into "path size
 * hash" lines, so two calls can be compared to see whether anything changed. The remaining helpers
 * find the desktop, stop processes by image name and split UTF-8 logs into lines.
 */
#include "kit_fixture.h"

#include "child_process.h"

#include <shlobj.h>

#include <algorithm>

KitCopy::KitCopy(const std::wstring& folderName) : m_temp(L"kitcopy")
{
    m_root = m_temp / folderName;
    // The copy goes into a subfolder named folderName inside the temporary folder, so that name
    // becomes part of every copied path.
    CopyTree(BuiltKitFolder(), m_root);
}

std::wstring BuiltKitFolder()
{
    std::wstring bin = BinFolder();
    // Cuts BinFolder() at its last backslash and appends "kit": for "C:\b\bin" this gives
    // "C:\b\kit".
    return bin.substr(0, bin.find_last_of(L'\\')) + L"\\kit";
}

bool LayOutSmallKit(const std::wstring& root)
{
    CreateFolders(root + L"\\Vemora\\data");
    CreateFolders(root + L"\\Install");
    return WriteFileBytes(root + L"\\Vemora\\Morvane.exe", std::string(5000, 'm')) &&
           WriteFileBytes(root + L"\\Vemora\\data\\tallmere.cnf", "download_path x\r\n") &&
           WriteFileBytes(root + L"\\Install\\setup.bat", "@echo off\r\n");
}

void CopyTree(const std::wstring& from, const std::wstring& to)
{
    // The result is ignored, so a folder that already exists is reused. Passing FALSE to CopyFileW
    // lets it overwrite files that are already there.
    CreateDirectoryW(to.c_str(), nullptr);
    ForEachEntry(from, [&](const std::wstring& name, bool isFolder) {
        if (isFolder)
            CopyTree(from + L"\\" + name, to + L"\\" + name);
        else
            CopyFileW((from + L"\\" + name).c_str(), (to + L"\\" + name).c_str(), FALSE);
    });
}

namespace {

void CollectFiles(const std::wstring& folder, const std::wstring& prefix,
                  std::vector<std::wstring>& files)
{
    ForEachEntry(folder, [&](const std::wstring& name, bool isFolder) {
        // The prefix grows by one folder name per level: c.txt in a\b is collected as "a\b\c.txt".
        if (isFolder)
            CollectFiles(folder + L"\\" + name, prefix + name + L"\\", files);
        else
            files.push_back(prefix + name);
    });
}

}  // namespace

std::vector<std::wstring> FilesBelow(const std::wstring& folder)
{
    std::vector<std::wstring> files;
    CollectFiles(folder, L"", files);
    // Sorting by wchar_t value makes the order independent of the order in which ForEachEntry
    // returns entries, so two FolderState lists can be compared line by line.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::wstring> FolderState(const std::wstring& folder,
                                      const std::function<bool(const std::wstring&)>& leaveOut)
{
    std::vector<std::wstring> state;
    for (const std::wstring& file : FilesBelow(folder)) {
        if (leaveOut && leaveOut(file))
            continue;
        const std::string bytes = ReadFileBytes(folder + L"\\" + file);
        unsigned long long hash = 14695981039346656037ull;  // FNV-1a
        // The cast to unsigned char feeds bytes 0x80 and above in as 128..255 rather than as
        // negative values. An empty file keeps the starting value and is listed with size 0.
        for (char c : bytes)
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        state.push_back(file + L" " + std::to_wstring(bytes.size()) + L" " + std::to_wstring(hash));
    }
    return state;
}

std::wstring DesktopFolder()
{
    wchar_t path[MAX_PATH] = {};
    // The result is not checked. On failure the zeroed buffer makes the function return an empty
    // string.
    SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path);
    return path;
}

void StopProcessesNamed(const std::wstring& imageName)
{
    for (DWORD id : ProcessIdsNamed(imageName))
        KillProcessTree(id);
    // Waits at most kStepWaitMs for every process of that name to be gone. Whether they went is
    // not reported to the caller.
    WaitUntil([&] { return ProcessIdsNamed(imageName).empty(); }, kStepWaitMs);
}

std::vector<std::wstring> LogLines(const std::wstring& path)
{
    return SplitLines(FromUtf8(ReadFileBytes(path)));
}

std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t start = 0;
    // "a\r\n\r\nb\n" gives "a", "" and "b". A final newline adds no empty last line, and an empty
    // text gives no lines at all.
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring line = text.substr(start, end - start);
        if (!line.empty() && line.back() == L'\r')
            line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}
