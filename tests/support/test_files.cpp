/*
 * Provides temporary folders, folder listing and recursive removal, whole-file reads and writes,
 * existence checks, the running program's folder, and UTF-8/ANSI text conversion over Win32 calls.
 * ScopedTempFolder makes a fresh folder in its constructor and removes it with RemoveTree in its
 * destructor. RemoveTree and FolderEntries both walk a folder through ForEachEntry. Failures give
 * empty results or false rather than errors.
 */
#include "test_files.h"

#include "common/scoped_handle.h"
#include "common/text_conversion.h"

#include <vector>

// A name looks like "<temp>kit-4321-1-987654": hint, process ID, counter, tick count. The counter
// is static and incremented atomically, so threads of one process never build the same name. Each
// retry uses a new counter value until creation succeeds.
ScopedTempFolder::ScopedTempFolder(const std::wstring& nameHint)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    static LONG counter = 0;
    for (;;) {
        std::wstring candidate = std::wstring(temp) + nameHint + L"-" +
                                 std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(InterlockedIncrement(&counter)) + L"-" +
                                 std::to_wstring(GetTickCount());
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            m_path = candidate;
            return;
        }
    }
}

ScopedTempFolder::~ScopedTempFolder()
{
    // RemoveTree ignores failures, so anything still in use stays on disk.
    RemoveTree(m_path);
}

void ForEachEntry(const std::wstring& folder,
                  const std::function<void(const std::wstring& name, bool isFolder)>& visit)
{
    WIN32_FIND_DATAW found;
    // If the folder is missing or the search fails, nothing is visited.
    ScopedFindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &found));
    if (!search)
        return;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            visit(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (FindNextFileW(search.Get(), &found));
}

std::vector<std::wstring> FolderEntries(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    ForEachEntry(folder, [&](const std::wstring& name, bool) { names.push_back(name); });
    return names;
}

void RemoveTree(const std::wstring& path)
{
    ForEachEntry(path, [&](const std::wstring& name, bool isFolder) {
        const std::wstring child = path + L"\\" + name;
        // Attributes such as read-only are cleared first so that the delete can proceed. Children
        // go before their folder because RemoveDirectoryW needs an empty folder.
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (isFolder)
            RemoveTree(child);
        else
            DeleteFileW(child.c_str());
    });
    RemoveDirectoryW(path.c_str());
}

std::string ReadFileBytes(const std::wstring& path)
{
    // The broad share mode allows reading a file that another process still has open for writing
    // or deleting.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::string();
    std::string bytes;
    char chunk[65536];
    DWORD got = 0;
    // Reads in 64 KiB chunks until a read returns 0 bytes or fails. After a failure, the bytes
    // read so far are returned.
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // Empty content skips WriteFile, so written stays 0 and matches the size, giving true.
    // CREATE_ALWAYS truncates an existing file.
    BOOL ok = bytes.empty() ||
              WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

bool FileExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CopyFileTo(const std::wstring& from, const std::wstring& to)
{
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != 0;
}

// Starting at index 3 skips a drive root such as "C:\". Each prefix that ends at a separator, and
// then the whole path, is created. For example, "C:\a\b" creates "C:\a" and then "C:\a\b". Levels
// that already exist fail without effect.
void CreateFolders(const std::wstring& path)
{
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == L'\\' || path[i] == L'/')
            CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    }
}

std::wstring BinFolder()
{
    std::vector<wchar_t> buffer(32768);
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    std::wstring path(buffer.data(), n);
    // The folder is everything before the last backslash of the program's full path.
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring BinFile(const std::wstring& name)
{
    return BinFolder() + L"\\" + name;
}

std::string Ansi(const std::wstring& text)
{
    std::string ansi;
    WideToAnsi(text, ansi);
    return ansi;
}

std::string ToUtf8(const std::wstring& text)
{
    // The first call measures the output size and the second converts. Empty input returns early
    // because a zero length would make the measuring call fail.
    if (text.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n,
                        nullptr, nullptr);
    return out;
}

std::wstring FromUtf8(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}
