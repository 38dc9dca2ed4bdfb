// Signed update packages as the kit's packer writes them, checked with the
// key the signed test updater pins: a changed byte anywhere the signature
// covers (the release number and the manifest's hash too), another key,
// every way of losing or replacing the signature, and an end that a zip
// reader could read another way are refused; while the package is held open
// for the check, nothing can change it before it is unpacked.
#include "test_files.h"
#include "update_package.h"
#include "update/archive/archive_result.h"
#include "update/archive/package_items.h"
#include "update/package_signature.h"
#include "update/update_key.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <functional>
#include <string>

namespace {

// The test assumes the signed tail has this fixed length, a 22-byte end record and a 120-byte
// signature record stored as its comment, so every field can be found by counting back from the
// file's end.
constexpr size_t kSignedTail = 22 + 120;  // the end record and its signature record
constexpr size_t kRecord = 22;            // the record within that tail

// Reads a little-endian 32-bit value: bytes 01 02 03 04 give 0x04030201. The last byte is widened
// to uint32_t before the shift by 24 so its top bit does not land in a signed int.
uint32_t Le32(const std::string& bytes, size_t at)
{
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// Valid only if the tail is present, which the test asserts for the unchanged package; for "only
// the end record and its signature" the remaining file starts here.
size_t EndRecord(const std::string& zip)
{
    return zip.size() - kSignedTail;
}

using Change = std::function<void(std::string&)>;

// The position is worked out only when the change runs, so it can depend on the package's size.
// XOR with 0x01 flips the lowest bit.
Change FlipByteAt(std::function<size_t(const std::string&)> where)
{
    return [where](std::string& zip) { zip[where(zip)] ^= 0x01; };
}

// A null change means the package is checked exactly as the build wrote it.
struct SignatureCase {
    const char* what;
    const wchar_t* package;
    Change change;
    SignatureCheck expected;
};

// In the zip end record, +4 is the disk number, +12 the central directory size, +16 its offset and
// +20 the comment length. The central offset plus 46, the fixed header size, reaches the first
// entry's name. Offset 14 lies inside the first local file header. Marker cases sit within the
// last 64 KiB, the window a zip reader searches back through for the end record.
const SignatureCase kCases[] = {
    {"signed with the pinned key", L"v2.zip", nullptr, SignatureCheck::Valid},
    {"an older version, signed alike", L"v1.zip", nullptr, SignatureCheck::Valid},
    {"a byte flipped at the start", L"v2.zip", FlipByteAt([](const std::string&) { return size_t{14}; }),
     SignatureCheck::Invalid},
    {"a byte flipped in the middle", L"v2.zip",
     FlipByteAt([](const std::string& zip) { return zip.size() / 2; }), SignatureCheck::Invalid},
    {"a byte flipped in the central directory", L"v2.zip",
     FlipByteAt([](const std::string& zip) { return Le32(zip, EndRecord(zip) + 16) + 46; }),
     SignatureCheck::Invalid},
    {"a byte flipped in the end record", L"v2.zip",
     FlipByteAt([](const std::string& zip) { return EndRecord(zip) + 12; }), SignatureCheck::Ambiguous},
    {"a byte flipped in the release number", L"v2.zip",
     FlipByteAt([](const std::string& zip) { return EndRecord(zip) + kRecord + 8; }), SignatureCheck::Invalid},
    {"a byte flipped in the manifest's hash", L"v2.zip",
     FlipByteAt([](const std::string& zip) { return EndRecord(zip) + kRecord + 30; }), SignatureCheck::Invalid},
    {"the manifest's place moved", L"v2.zip",
     FlipByteAt([](const std::string& zip) { return EndRecord(zip) + kRecord + 12; }), SignatureCheck::Invalid},
    {"a release number of 0", L"v2.zip",
     [](std::string& zip) { zip.replace(EndRecord(zip) + kRecord + 8, 4, std::string(4, '\0')); },
     SignatureCheck::Ambiguous},
    {"a hidden zip64 locator and end record in a product file", L"v2-hidden-zip64.zip", nullptr,
     SignatureCheck::Ambiguous},
    {"a second end record in the last 64 KiB", L"v2.zip",
     [](std::string& zip) { zip.replace(EndRecord(zip) - 40, 4, "PK\x05\x06"); }, SignatureCheck::Ambiguous},
    {"a zip64 end record in the last 64 KiB", L"v2.zip",
     [](std::string& zip) { zip.replace(EndRecord(zip) - 50000, 4, "PK\x06\x06"); }, SignatureCheck::Ambiguous},
    {"a non-zero disk number", L"v2.zip",
     [](std::string& zip) { zip[EndRecord(zip) + 4] = 1; }, SignatureCheck::Ambiguous},
    {"the format of the packer before the manifest", L"v2.zip",
     [](std::string& zip) { zip[EndRecord(zip) + kRecord + 7] = 1; }, SignatureCheck::Missing},
    {"a byte flipped in the signature", L"v2.zip",
     FlipByteAt([](const std::string& zip) { return zip.size() - 1; }), SignatureCheck::Invalid},
    {"a byte flipped in the signature marker", L"v2.zip",
     FlipByteAt([](const std::string& zip) { return EndRecord(zip) + 22; }), SignatureCheck::Missing},
    {"signed with another key", L"v2-other-key.zip", nullptr, SignatureCheck::Invalid},
    {"not signed", L"v2-unsigned.zip", nullptr, SignatureCheck::Missing},
    {"the comment removed", L"v2.zip",
     [](std::string& zip) { zip = zip.substr(0, EndRecord(zip) + 20) + std::string(2, '\0'); },
     SignatureCheck::Missing},
    {"the comment replaced by zip -z", L"v2-zip-z.zip", nullptr, SignatureCheck::Missing},
    {"the files zipped again, the signature put back", L"v2-rezipped.zip", nullptr,
     SignatureCheck::Invalid},
    {"bytes after the signature", L"v2.zip", [](std::string& zip) { zip += "PK"; },
     SignatureCheck::Missing},
    {"a signature holding an end record marker", L"v2.zip",
     [](std::string& zip) { zip.replace(zip.size() - 10, 4, "PK\x05\x06"); }, SignatureCheck::Ambiguous},
    {"only the end record and its signature", L"v2.zip",
     [](std::string& zip) { zip = zip.substr(EndRecord(zip)); }, SignatureCheck::Ambiguous},
    {"only part of the signature", L"v2.zip", [](std::string& zip) { zip.resize(zip.size() - 30); },
     SignatureCheck::Missing},
    {"an empty file", L"v2.zip", [](std::string& zip) { zip.clear(); }, SignatureCheck::Missing},
};

class PackageSignatureTest : public ::testing::TestWithParam<SignatureCase> {
protected:
    // Each case writes the same name into its own fixture folder, reopens it held, and checks it
    // against the pinned key; reason must be empty exactly when the result is Valid.
    SignatureCheck Check(const std::string& bytes)
    {
        const std::wstring path = m_folder / L"update.zip";
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        ScopedHandle package = OpenPackageUnchangeable(path);
        EXPECT_TRUE(package);
        PackageRecord record;
        std::string reason;
        const SignatureCheck check = CheckPackageSignature(package.Get(), *PinnedUpdateKey(), record, reason);
        EXPECT_EQ(check == SignatureCheck::Valid, reason.empty()) << reason;
        return check;
    }

    ScopedTempFolder m_folder{L"signature"};
};

// Turns the result into text so a failed EXPECT_STREQ prints readable names; "?" covers values
// outside those listed.
const char* Name(SignatureCheck check)
{
    switch (check) {
    case SignatureCheck::Valid: return "Valid";
    case SignatureCheck::Missing: return "Missing";
    case SignatureCheck::Invalid: return "Invalid";
    case SignatureCheck::Ambiguous: return "Ambiguous";
    case SignatureCheck::Unreadable: return "Unreadable";
    }
    return "?";
}

// "a byte flipped at the start" -> "AByteFlippedAtTheStart"
std::string TestName(const char* what)
{
    std::string name;
    // Starts true, so the first letter is capitalized; every other character is dropped and starts
    // a new word, so "manifest's hash" becomes "ManifestSHash".
    bool wordStart = true;
    for (const char* c = what; *c; ++c) {
        const bool letter = std::isalnum(static_cast<unsigned char>(*c)) != 0;
        if (letter)
            name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        wordStart = !letter;
    }
    return name;
}

}  // namespace

TEST_P(PackageSignatureTest, OnlyTheUntouchedPackageSignedWithThePinnedKeyPasses)
{
    // Asserted first because Check dereferences the key; the size assertion keeps the tail offsets
    // from wrapping below zero.
    ASSERT_TRUE(PinnedUpdateKey().has_value());
    const SignatureCase& c = GetParam();
    std::string bytes = SignedPackage(c.package);
    ASSERT_GT(bytes.size(), kSignedTail);
    if (c.change)
        c.change(bytes);
    EXPECT_STREQ(Name(Check(bytes)), Name(c.expected)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Packages, PackageSignatureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SignatureCase>& info) {
                             return TestName(info.param.what);
                         });

// The signed package is an ordinary zip: the archive reader lists it, also
// while the check holds it; nobody can write, rename or delete it meanwhile.
TEST(HeldPackage, CanBeReadButNotChangedWhileHeld)
{
    ScopedTempFolder folder(L"held");
    const std::wstring path = folder / L"update.zip";
    ASSERT_TRUE(WriteFileBytes(path, SignedPackage(L"v2.zip")));
    {
        // While this handle is open the signature check passes (release 2), and ListPackageItems
        // still opens and reads the file by its path. Opening for writing fails with a sharing
        // violation, and move and delete are refused.
        ScopedHandle held = OpenPackageUnchangeable(path);
        ASSERT_TRUE(held);
        PackageRecord record;
        std::string reason;
        ASSERT_EQ(CheckPackageSignature(held.Get(), *PinnedUpdateKey(), record, reason),
                  SignatureCheck::Valid) << reason;
        EXPECT_EQ(record.release, 2u);
        std::vector<PackageItem> items;
        EXPECT_EQ(ListPackageItems(path, items), ArcOk);
        EXPECT_FALSE(items.empty());

        ScopedHandle writer(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_FALSE(writer);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_FALSE(MoveFileW(path.c_str(), (folder / L"moved.zip").c_str()));
        EXPECT_FALSE(DeleteFileW(path.c_str()));
    }
    // Once the handle is closed the bytes are unchanged and the delete now succeeds, so the hold
    // lasted exactly as long as the handle.
    EXPECT_EQ(ReadFileBytes(path), SignedPackage(L"v2.zip"));
    EXPECT_TRUE(DeleteFileW(path.c_str()));
}
