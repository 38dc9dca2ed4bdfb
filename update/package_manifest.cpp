/*
 * Reads and checks the manifest of a signed package: ReadManifest takes the bytes where the
 * signature record places them, compares their SHA-256 with the record's, and only then hands them
 * to ParseManifest. The parser requires the exact header lines, then one item line per file or
 * folder, each field in a strict form: plain decimal numbers, lowercase hex digests, and strict
 * UTF-8 names that pass the unpacking's name checks. It rejects rather than repairs, returning a
 * reason for the log.
 */
#include "package_manifest.h"

#include "archive/archive_entry.h"
#include "archive/entry_name.h"
#include "archive/package_items.h"

#include <set>
#include <sstream>

namespace {

const char kFirstLine[] = "Morvane update manifest 1";
constexpr uint32_t kLargestSize = 0xFFFFFFFFu;  // a package holds no zip64 entries

bool FromUtf8(const std::string& text, std::wstring& wide)
{
    wide.clear();
    if (text.empty())
        return true;
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                          static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0)
        return false;
    wide.resize(static_cast<size_t>(units));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                               static_cast<int>(text.size()), &wide[0], units) == units;
}

bool ParseNumber(const std::string& text, uint64_t largest, uint64_t& value)
{
    // At most 10 digits, so the value cannot overflow 64 bits; a leading zero is refused, so "007"
    // fails, and "4294967296" passes the digit count but fails against a 32-bit largest.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value <= largest;
}

bool ParseDigest(const std::string& hex, Sha256Digest& digest)
{
    if (hex.size() != digest.size() * 2)
        return false;
    for (size_t i = 0; i < hex.size(); ++i) {
        const char c = hex[i];
        int nibble = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (nibble < 0)
            return false;
        // An even index sets the byte's high nibble and the next ORs in the low one: "3f" gives
        // 0x30, then 0x3F. Uppercase digits are refused.
        digest[i / 2] = static_cast<unsigned char>(i % 2 == 0 ? nibble << 4 : digest[i / 2] | nibble);
    }
    return true;
}

// The name as stored, checked as the unpacking checks entry names: nothing
// the unpacking would strip or refuse.
bool ParseName(const std::string& stored, bool folder, std::wstring& name)
{
    std::wstring wide;
    // A trailing slash must match the item kind, and the name must come out of StripEntryName
    // unchanged.
    if (!FromUtf8(stored, wide) || wide.empty() || (wide.back() == L'/') != folder)
        return false;
    if (StripEntryName(wide) != wide || !IsSafeEntryName(wide) ||
        wide.find(L'\\') != std::wstring::npos)
        return false;
    name = PackageItemName(wide.c_str());
    return !name.empty() && name.size() < static_cast<size_t>(kArchivePathUnits);
}

// "file <size> <digest> <name>" or "folder <name>/".
bool ParseItem(const std::string& line, ManifestItem& item)
{
    item = ManifestItem{};
    if (line.compare(0, 7, "folder ") == 0) {
        item.folder = true;
        return ParseName(line.substr(7), true, item.name);
    }
    if (line.compare(0, 5, "file ") != 0)
        return false;
    const size_t sizeEnd = line.find(' ', 5);
    // After the size come one space, 64 digest digits, one space and the name: in "file 12 "
    // followed by a digest and "a.txt", the space after the size is at 7, the digest at 8 to 71,
    // the space at 72 and the name from 73.
    if (sizeEnd == std::string::npos || sizeEnd + 66 > line.size() || line[sizeEnd + 65] != ' ')
        return false;
    return ParseNumber(line.substr(5, sizeEnd - 5), kLargestSize, item.size) &&
           ParseDigest(line.substr(sizeEnd + 1, 64), item.digest) &&
           ParseName(line.substr(sizeEnd + 66), false, item.name);
}

}  // namespace

std::string NameForLog(const std::wstring& name)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                          nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), &text[0],
                            bytes, nullptr, nullptr);
    return text;
}

bool ParseManifest(const std::string& text, PackageManifest& manifest, std::string& reason)
{
    manifest = PackageManifest{};
    std::vector<std::string> lines;
    std::istringstream input(text);
    for (std::string line; std::getline(input, line);)
        lines.push_back(line);
    uint64_t release = 0;
    // The text must end with LF and no CR is stripped, so a CRLF manifest fails on its first line;
    // the release must be 1 to 4,294,967,295.
    if (text.empty() || text.back() != '\n' || lines.size() < 3 || lines[0] != kFirstLine ||
        lines[1].compare(0, 8, "product ") != 0 || !FromUtf8(lines[1].substr(8), manifest.product) ||
        lines[2].compare(0, 8, "release ") != 0 ||
        !ParseNumber(lines[2].substr(8), 0xFFFFFFFFu, release) || release == 0) {
        reason = "manifest: no header, product or release number";
        return false;
    }
    manifest.release = static_cast<uint32_t>(release);
    std::set<std::wstring> seen;
    for (size_t i = 3; i < lines.size(); ++i) {
        ManifestItem item;
        if (!ParseItem(lines[i], item)) {
            reason = "manifest: unreadable line " + std::to_string(i + 1);
            return false;
        }
        // Names are compared by their PackageNameKey, so two names with the same key count as
        // listed twice; line numbers in reasons start at 1.
        if (!seen.insert(PackageNameKey(item.name)).second) {
            reason = "manifest: " + NameForLog(item.name) + " is listed twice";
            return false;
        }
        manifest.items.push_back(std::move(item));
    }
    return true;
}

bool ReadManifest(HANDLE package, const PackageRecord& record, PackageManifest& manifest,
                  std::string& reason)
{
    std::string text(record.manifestLength, '\0');
    Sha256 hash;
    Sha256Digest digest = {};
    if (!ReadPackageBytes(package, record.manifestAt, reinterpret_cast<unsigned char*>(&text[0]),
                          record.manifestLength) ||
        !hash.Add(text.data(), text.size()) || !hash.Finish(digest)) {
        reason = "manifest: cannot be read";
        return false;
    }
    // The digest is checked before parsing, so the parser only sees bytes that match the record.
    if (digest != record.manifestDigest) {
        reason = "manifest: its bytes are not the signed ones";
        return false;
    }
    return ParseManifest(text, manifest, reason);
}
