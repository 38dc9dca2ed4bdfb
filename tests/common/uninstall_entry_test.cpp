// The product's entry in Windows' list of installed programs, written into
// the test prefix's registry and read back through the 32-bit view.
#include "common/file_version.h"
#include "common/uninstall_entry.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace {

// A value of the entry as the 32-bit programs' view holds it.
bool ReadValue(const wchar_t* name, DWORD wantedType, void* data, DWORD bytes)
{
    // KEY_WOW64_32KEY opens the 32-bit programs' view whatever the bitness of the test binary.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY,
                      &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    // A value of the wrong type counts as unread, so a text value read as a number fails instead
    // of returning its bytes.
    const bool read = RegQueryValueExW(key, name, nullptr, &type, static_cast<BYTE*>(data),
                                       &bytes) == ERROR_SUCCESS && type == wantedType;
    RegCloseKey(key);
    return read;
}

std::wstring Text(const wchar_t* name)
{
    wchar_t value[1024] = {};
    // Passing one character less than the zeroed buffer keeps its last character zero, so the text
    // stays terminated even if the stored value has none; "<missing>" stands for any failed read.
    return ReadValue(name, REG_SZ, value, sizeof value - sizeof(wchar_t)) ? value : L"<missing>";
}

DWORD Number(const wchar_t* name)
{
    DWORD value = 0;
    // 0xFFFFFFFF marks a failed read and differs from every value the tests expect, such as 1 or a
    // size.
    return ReadValue(name, REG_DWORD, &value, sizeof value) ? value : 0xFFFFFFFF;
}

// The key, removed before and after a test.
class UninstallEntryTest : public ::testing::Test {
protected:
    // Deleting a key that is not there just fails and is ignored, so each test both starts and
    // ends with no entry.
    void SetUp() override { RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_WOW64_32KEY, 0); }
    void TearDown() override { SetUp(); }

    // Spaces, brackets and Chinese characters in the folder name check that the path is stored as
    // given.
    ScopedTempFolder m_product{L"Program Files (x86) 产品"};
};

}  // namespace

TEST_F(UninstallEntryTest, HoldsWhatTheListShowsAndStartsTheUninstaller)
{
    ASSERT_TRUE(CopyFileTo(BinFile(L"Morvane.exe"), m_product / L"Morvane.exe"));
    CreateFolders(m_product / L"data");
    ASSERT_TRUE(WriteFileBytes(m_product / L"data\\x.bin", std::string(3000, 'x')));
    // Describing reads version, date and size from the folder; nothing reaches the registry until
    // WriteUninstallEntry.
    const UninstallEntry entry = DescribeInstalledProduct(m_product.Path(), L"Vendor & Co.");
    EXPECT_EQ(entry.displayVersion, L"1.0.0.0");
    EXPECT_EQ(entry.installDate.size(), 8u);
    const uint64_t bytes = ReadFileBytes(m_product / L"Morvane.exe").size() + 3000;
    // The size is rounded up to whole kilobytes: a 3000-byte file alone would give (3000 + 1023) /
    // 1024 = 3.
    EXPECT_EQ(entry.estimatedSizeKb, (bytes + 1023) / 1024);
    ASSERT_TRUE(WriteUninstallEntry(entry));

    const std::wstring folder = m_product.Path();
    EXPECT_EQ(Text(L"DisplayName"), L"Morvane");
    EXPECT_EQ(Text(L"DisplayVersion"), L"1.0.0.0");
    EXPECT_EQ(Text(L"Publisher"), L"Vendor & Co.");
    EXPECT_EQ(Text(L"DisplayIcon"), folder + L"\\Morvane.exe,0");
    EXPECT_EQ(Text(L"InstallLocation"), folder);
    // The uninstaller path is quoted because the folder name holds spaces.
    EXPECT_EQ(Text(L"UninstallString"), L"\"" + folder + L"\\uninstall.exe\"");
    EXPECT_EQ(Text(L"InstallDate"), entry.installDate);
    EXPECT_EQ(Number(L"EstimatedSize"), entry.estimatedSizeKb);
    EXPECT_EQ(Number(L"NoModify"), 1u);
    EXPECT_EQ(Number(L"NoRepair"), 1u);
    EXPECT_GE(entry.release, 1u);  // the kit's release number
    EXPECT_EQ(Number(L"Release"), entry.release);
    EXPECT_EQ(InstalledRelease(), entry.release);

    // An update brings version 2 and more data: version and size follow.
    ASSERT_TRUE(CopyFileTo(BinFile(L"Morvane_v2.exe"), m_product / L"Morvane.exe"));
    ASSERT_TRUE(WriteFileBytes(m_product / L"data\\y.bin", std::string(5000, 'y')));
    // Refreshing rereads the folder: the version comes from the replaced exe and the size from the
    // current contents, now with 8000 data bytes, while the install date is kept.
    ASSERT_TRUE(RefreshUninstallEntry(folder));
    EXPECT_EQ(Text(L"DisplayVersion"), L"2.0.0.0");
    EXPECT_EQ(Number(L"EstimatedSize"), FolderSizeKb(folder));
    EXPECT_EQ(Text(L"InstallDate"), entry.installDate);  // the first install's
    // And a signed update its release number.
    ASSERT_TRUE(RecordInstalledRelease(entry.release + 41));
    EXPECT_EQ(InstalledRelease(), entry.release + 41);
}

TEST_F(UninstallEntryTest, AnUpdateWithoutAnEntryMakesNone)
{
    // Without an entry, refreshing and recording a release both fail rather than creating the key,
    // so the release still reads as 0.
    EXPECT_FALSE(RefreshUninstallEntry(m_product.Path()));
    EXPECT_FALSE(RecordInstalledRelease(7));
    EXPECT_EQ(InstalledRelease(), 0u);
    EXPECT_EQ(Text(L"DisplayName"), L"<missing>");
    // A file that does not exist has an empty version rather than an error.
    EXPECT_EQ(FileVersionOf(m_product / L"missing.exe"), L"");
}
