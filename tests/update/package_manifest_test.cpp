// The signed manifest and the staging folder it must match, on packages the
// build made with the kit's packer (make_signed_packages.py). The package
// whose product picture hides a zip64 directory of another "delskin.bat" is
// refused by each guard alone: by the tail check, and, with that one left
// out, by the manifest check after the archive reader unpacked the hidden
// directory.
#include "test_files.h"
#include "update_package.h"
#include "update/archive/package_unpacker.h"
#include "update/package_manifest.h"
#include "update/package_record.h"
#include "update/staging_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// A well-formed digest field: 64 lower-case hex characters, which ManifestFields expects the
// parser to turn into 32 bytes starting 0x2c and ending 0x24.
const char kDigest[] = "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824";

// Puts the three header lines before the items, which are appended as given, so each item line has
// to bring its own "\n" ("no last line end" shows a missing one is refused).
std::string Manifest(const std::string& release, const std::string& items)
{
    return "Morvane update manifest 1\nproduct Morvane\nrelease " + release + "\n" + items;
}

// what names the case and becomes its test name; readable is the result ParseManifest must give,
// and it also says whether reason must stay empty.
struct ManifestCase {
    const char* what;
    std::string text;
    bool readable;
};

// The first two texts are well formed and the rest break the header or one item line;
// kManifests[0] is reused by ManifestFields, so it must stay first.
const ManifestCase kManifests[] = {
    {"a folder and a file", Manifest("42", "folder data/\nfile 5 " + std::string(kDigest) + " data/a b.txt\n"), true},
    {"no items", Manifest("1", ""), true},
    {"no last line end", Manifest("1", "folder data/"), false},
    {"another first line", "Morvane update manifest 2\nproduct Morvane\nrelease 1\n", false},
    {"release 0", Manifest("0", ""), false},
    {"a release with a leading zero", Manifest("042", ""), false},
    {"a release beyond 32 bits", Manifest("4294967296", ""), false},
    {"a name listed twice in other case", Manifest("1", "folder data/\nfolder DATA/\n"), false},
    {"a parent reference", Manifest("1", "file 5 " + std::string(kDigest) + " data/../x.txt\n"), false},
    {"a drive letter", Manifest("1", "file 5 " + std::string(kDigest) + " C:/x.txt\n"), false},
    {"a rooted name", Manifest("1", "file 5 " + std::string(kDigest) + " /x.txt\n"), false},
    {"a backslash", Manifest("1", "file 5 " + std::string(kDigest) + " data\\x.txt\n"), false},
    {"a device name", Manifest("1", "file 5 " + std::string(kDigest) + " nul.txt\n"), false},
    {"a short digest", Manifest("1", "file 5 2cf24dba x.txt\n"), false},
    {"an upper-case digest", Manifest("1", "file 5 2CF24DBA5FB0A30E26E83B2AC5B9E29E1B161E5C1FA7425E73043362938B9824 x.txt\n"), false},
    {"a folder without its slash", Manifest("1", "folder data\n"), false},
    {"a file with a slash", Manifest("1", "file 5 " + std::string(kDigest) + " data/\n"), false},
    {"a size with a sign", Manifest("1", "file -5 " + std::string(kDigest) + " x.txt\n"), false},
    {"a line of another kind", Manifest("1", "link x.txt\n"), false},
};

class ManifestText : public ::testing::TestWithParam<ManifestCase> {};

// The unpacking of a package the build made, into a folder of the test's.
class StagedPackage {
public:
    // m_path's initializer reads m_folder, which works only because m_folder is declared before
    // m_path and so is built first. The handle allows reads and shares only reads.
    explicit StagedPackage(const wchar_t* package) : m_path(m_folder / L"update.zip")
    {
        EXPECT_TRUE(WriteFileBytes(m_path, SignedPackage(package)));
        m_package = ScopedHandle(CreateFileW(m_path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
        EXPECT_TRUE(m_package);
    }

    // Lends the handle without giving it up; it stays valid only while this object lives.
    HANDLE Package() const { return m_package.Get(); }
    // The folder Unpack writes into and both staging checks compare against the manifest.
    std::wstring Staging() const { return m_folder / L"skin"; }

    // The signed manifest, read where the record says: no zip reader involved.
    PackageManifest Manifest()
    {
        // Reads through the held handle, not the path. A failed read is only recorded as a test
        // failure, and the manifest is returned anyway, in whatever state ReadManifest left it.
        PackageRecord record;
        std::string reason;
        PackageManifest manifest;
        EXPECT_EQ(ReadPackageRecord(Package(), record, reason), RecordRead::Found) << reason;
        EXPECT_TRUE(ReadManifest(Package(), record, manifest, reason)) << reason;
        return manifest;
    }

    // Unzips from the path, not the handle, while the handle stays open; this works because that
    // handle shares reads.
    bool Unpack() { return m_unpacker.UnzipPackage(Staging(), m_path, true); }
    const CPackageUnpacker& Unpacker() const { return m_unpacker; }

    // "" when the staging folder matches the manifest, else the reason.
    std::string StagingDifference()
    {
        std::string reason;
        // Written tells the check which files this unpacking produced, so a file already lying in
        // the staging folder can be told apart. The EXPECT ties a match to an empty reason, so a
        // returned "" always means the folder matched.
        const bool same = StagingMatchesManifest(Staging(), Manifest(), m_unpacker.Written(), reason);
        EXPECT_EQ(same, reason.empty()) << reason;
        return reason;
    }

private:
    // m_folder is constructed first and destroyed last, so the package handle is closed before the
    // folder is removed.
    ScopedTempFolder m_folder{L"manifest"};
    std::wstring m_path;
    ScopedHandle m_package;
    CPackageUnpacker m_unpacker;
};

}  // namespace

// Checks both the result and that reason is filled exactly when the text is refused.
TEST_P(ManifestText, IsReadOnlyWhenEveryLineIsRight)
{
    const ManifestCase& c = GetParam();
    PackageManifest manifest;
    std::string reason;
    EXPECT_EQ(ParseManifest(c.text, manifest, reason), c.readable) << c.what << ": " << reason;
    EXPECT_EQ(reason.empty(), c.readable) << c.what;
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_':
// "a folder and a file" becomes "a_folder_and_a_file".
INSTANTIATE_TEST_SUITE_P(Texts, ManifestText, ::testing::ValuesIn(kManifests),
                         [](const ::testing::TestParamInfo<ManifestCase>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Traces kManifests[0]: "folder data/" loses its slash and becomes L"data", and "data/a b.txt"
// becomes L"data\\a b.txt" with the space kept. The hex digest is read into bytes, first 0x2c and
// last 0x24.
TEST(ManifestFields, HoldTheNamesSizesAndDigestsAsListed)
{
    PackageManifest manifest;
    std::string reason;
    ASSERT_TRUE(ParseManifest(kManifests[0].text, manifest, reason)) << reason;
    EXPECT_EQ(manifest.product, L"Morvane");
    EXPECT_EQ(manifest.release, 42u);
    ASSERT_EQ(manifest.items.size(), 2u);
    EXPECT_EQ(manifest.items[0].name, L"data");
    EXPECT_TRUE(manifest.items[0].folder);
    EXPECT_EQ(manifest.items[1].name, L"data\\a b.txt");
    EXPECT_FALSE(manifest.items[1].folder);
    EXPECT_EQ(manifest.items[1].size, 5u);
    EXPECT_EQ(manifest.items[1].digest[0], 0x2c);
    EXPECT_EQ(manifest.items[1].digest[31], 0x24);
}

TEST(StagingAgainstManifest, TheGenuinePackageMatches)
{
    StagedPackage staged(L"v2.zip");
    ASSERT_TRUE(staged.Unpack());
    EXPECT_EQ(staged.StagingDifference(), "");
    std::string reason;
    // The genuine package has to pass the tail check too, or that check alone would refuse
    // everything.
    EXPECT_TRUE(PackageTailIsUnambiguous(staged.Package(), reason)) << reason;
}

// The tail check alone refuses the package before anything is read of it.
TEST(HiddenZip64Directory, TheTailCheckAloneRefusesIt)
{
    // Nothing is unpacked here: the tail check reads only the held handle, and its reason must
    // name the zip64 end record it found.
    StagedPackage staged(L"v2-hidden-zip64.zip");
    std::string reason;
    EXPECT_FALSE(PackageTailIsUnambiguous(staged.Package(), reason));
    EXPECT_NE(reason.find("a zip64 end record at offset"), std::string::npos) << reason;
}

// Without the tail check, the archive reader unpacks the hidden directory's
// one entry; the manifest check alone refuses what it wrote.
TEST(HiddenZip64Directory, TheManifestCheckAloneRefusesWhatTheReaderUnpacked)
{
    StagedPackage staged(L"v2-hidden-zip64.zip");
    // The unpacker must succeed and write only delskin.bat with the hidden bytes. The manifest
    // then reports that name as "differs" rather than "not in it", so the genuine listing has a
    // delskin.bat with other bytes.
    ASSERT_TRUE(staged.Unpack());
    ASSERT_EQ(staged.Unpacker().Written().size(), 1u) << "the reader walked the genuine directory";
    EXPECT_EQ(staged.Unpacker().Written()[0].name, L"delskin.bat");
    EXPECT_NE(ReadFileBytes(staged.Staging() + L"\\delskin.bat").find("hidden"), std::string::npos);
    EXPECT_EQ(staged.StagingDifference(), "manifest: delskin.bat differs");
}

// Each package misses its manifest in one way, and the reason names the path with backslashes as
// the manifest holds it.
TEST(StagingAgainstManifest, AnyDifferenceIsNamed)
{
    const struct {
        const wchar_t* package;
        const char* difference;
    } cases[] = {
        {L"v2-extra-entry.zip", "manifest: data\\extra.txt is not in it"},
        {L"v2-missing-file.zip", "manifest: data\\added.txt is missing"},
        {L"v2-other-bytes.zip", "manifest: data\\notes.txt differs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToUtf8(c.package));
        StagedPackage staged(c.package);
        ASSERT_TRUE(staged.Unpack());
        EXPECT_EQ(staged.StagingDifference(), c.difference);
    }
}

// A file the unpacking did not write is not the package's.
TEST(StagingAgainstManifest, AFileTheUnpackingDidNotWriteIsRefused)
{
    StagedPackage staged(L"v2.zip");
    ASSERT_TRUE(staged.Unpack());
    // leftover.txt is in the staging folder but not in Written, so it is refused although the
    // unpacking itself matched.
    ASSERT_TRUE(WriteFileBytes(staged.Staging() + L"\\leftover.txt", "old"));
    EXPECT_EQ(staged.StagingDifference(), "manifest: leftover.txt is not in it");
}
