/*
 * Turns a ReplaceJournal into UTF-8 lines: a header, then state, names and lists, closed by an end
 * line. Writing goes through a temporary file that is flushed and then renamed over the journal.
 * Reading separates an absent journal from one that cannot be trusted, caps the size it will load,
 * and parses strictly: an unknown or malformed line, a name that could reach outside the folder, a
 * missing end line or text after it makes the journal Unusable and leaves the caller an empty one.
 */
#include "replace_journal.h"

#include "common/scoped_handle.h"

#include <windows.h>

#include <sstream>

namespace {

const wchar_t kJournalName[] = L"update.journal";
const char kHeader[] = "morvane replace journal 1";
const char kEnd[] = "end";
// A larger file is reported Unusable rather than loaded.
constexpr DWORD kLargestJournal = 64 * 1024 * 1024;

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    // The first call measures and the second fills; a failed measure yields an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr,
                                0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], n,
                            nullptr, nullptr);
    return out;
}

bool Wide(const std::string& text, std::wstring& out)
{
    out.clear();
    if (text.empty())
        return true;
    // MB_ERR_INVALID_CHARS makes invalid UTF-8 fail here, so that line, and with it the whole
    // journal, is rejected.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(),
                                static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return false;
    out.resize(n);
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.c_str(), static_cast<int>(text.size()),
                        &out[0], n);
    return true;
}

// A name below the product folder: relative, no drive, no stream, no
// "." or ".." level, nothing Windows forbids in a name.
bool IsRelativeName(const std::wstring& name)
{
    if (name.empty() || name.size() > 32000)
        return false;
    size_t start = 0;
    for (;;) {
        size_t end = name.find(L'\\', start);
        // For "a\b" the levels are "a" then "b"; "a\\b", "\a" or "a\" yield an empty level and are
        // refused, which also rules out absolute paths.
        const std::wstring level = name.substr(start, end == std::wstring::npos ? end : end - start);
        // Refusing ':' rules out a drive such as "C:" and a stream suffix, and refusing '/' rules
        // out the other separator.
        if (level.empty() || level == L"." || level == L".." ||
            level.find_first_of(L"/:*?\"<>|") != std::wstring::npos)
            return false;
        for (wchar_t c : level) {
            if (c < 0x20)
                return false;
        }
        if (end == std::wstring::npos)
            return true;
        start = end + 1;
    }
}

// Used for the entries that name something directly in the product folder: backup, staging,
// updater and aside.
bool IsPlainName(const std::wstring& name)
{
    return IsRelativeName(name) && name.find(L'\\') == std::wstring::npos;
}

std::string JournalText(const ReplaceJournal& journal)
{
    std::string text = std::string(kHeader) + "\n";
    text += std::string("state ") + (journal.verified ? "verified" : "unverified") + "\n";
    text += "backup " + Utf8(journal.backup) + "\n";
    text += "staging " + Utf8(journal.staging) + "\n";
    // Written as a pair, because parsing accepts updater and aside only both present or both
    // absent.
    if (!journal.updater.empty())
        text += "updater " + Utf8(journal.updater) + "\n" + "aside " + Utf8(journal.updaterAside) + "\n";
    for (const std::wstring& name : journal.moved)
        text += "moved " + Utf8(name) + "\n";
    for (const std::wstring& name : journal.added)
        text += "added " + Utf8(name) + "\n";
    for (const std::wstring& name : journal.addedFolders)
        text += "folder " + Utf8(name) + "\n";
    // A journal without this closing line is treated as cut short when read.
    return text + kEnd + "\n";
}

bool ReadWholeFile(const std::wstring& path, std::string& bytes)
{
    ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size = {};
    if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > kLargestJournal)
        return false;
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    // A single read must return the whole file; a short read fails. An empty file passes here but
    // fails the header check.
    return bytes.empty() ||
           (ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &got, nullptr) &&
            got == bytes.size());
}

// One "<key> <value>" line into the journal; false for a line that does
// not belong in it.
bool TakeLine(const std::string& key, const std::wstring& value, ReplaceJournal& journal)
{
    // Single-valued keys overwrite an earlier line with the same key, list keys append, and an
    // unknown key or a bad value rejects the line.
    if (key == "state" && (value == L"verified" || value == L"unverified"))
        journal.verified = value == L"verified";
    else if (key == "backup" && IsPlainName(value))
        journal.backup = value;
    else if (key == "staging" && IsPlainName(value))
        journal.staging = value;
    else if (key == "updater" && IsPlainName(value))
        journal.updater = value;
    else if (key == "aside" && IsPlainName(value))
        journal.updaterAside = value;
    else if (key == "moved" && IsRelativeName(value))
        journal.moved.push_back(value);
    else if (key == "added" && IsRelativeName(value))
        journal.added.push_back(value);
    else if (key == "folder" && IsRelativeName(value))
        journal.addedFolders.push_back(value);
    else
        return false;
    return true;
}

bool ParseJournal(const std::string& text, ReplaceJournal& journal)
{
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader)
        return false;
    while (std::getline(lines, line)) {
        // Complete only with backup and staging set, updater and aside paired, and nothing after
        // this line: "end" followed by any more text fails.
        if (line == kEnd)
            return !journal.backup.empty() && !journal.staging.empty() &&
                   journal.updater.empty() == journal.updaterAside.empty() && lines.peek() == EOF;
        // The value is everything after the first space, so it may itself contain spaces; a line
        // with no space fails.
        const size_t blank = line.find(' ');
        std::wstring value;
        if (blank == std::string::npos || !Wide(line.substr(blank + 1), value) ||
            !TakeLine(line.substr(0, blank), value, journal))
            return false;
    }
    return false;  // cut short
}

}  // namespace

std::wstring JournalPath(const std::wstring& programFolder)
{
    return programFolder + L"\\" + kJournalName;
}

bool WriteJournal(const std::wstring& programFolder, const ReplaceJournal& journal)
{
    const std::wstring path = JournalPath(programFolder);
    const std::wstring temporary = path + L".new";
    const std::string text = JournalText(journal);
    {
        // CREATE_ALWAYS truncates any temporary file left from an earlier attempt.
        ScopedHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        // Flushing before the rename means the journal that takes the real name already has its
        // contents on disk.
        if (!file ||
            !WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written,
                       nullptr) ||
            written != text.size() || !FlushFileBuffers(file.Get()))
            return false;
    }
    // If the rename fails, the old journal stays in place and the temporary file is left behind.
    return MoveFileExW(temporary.c_str(), path.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

JournalRead ReadJournal(const std::wstring& programFolder, ReplaceJournal& journal)
{
    journal = ReplaceJournal();
    const std::wstring path = JournalPath(programFolder);
    // Only "not found" means there is no journal; any other failure, such as a denied access, is
    // Unusable, so nothing is assumed.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? JournalRead::None
                                                                              : JournalRead::Unusable;
    }
    std::string text;
    if (!ReadWholeFile(path, text) || !ParseJournal(text, journal)) {
        // Fields filled before the parse failed are discarded.
        journal = ReplaceJournal();
        return JournalRead::Unusable;
    }
    return JournalRead::Read;
}

bool RemoveJournal(const std::wstring& programFolder)
{
    const std::wstring path = JournalPath(programFolder);
    // The temporary file's removal is not checked; only the journal itself decides the result, and
    // an already missing one counts as removed.
    DeleteFileW((path + L".new").c_str());
    return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}
