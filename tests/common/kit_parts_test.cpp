// What a program of the kit looks for beside it, and how the message names
// what is missing.
#include "common/kit_parts.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace {

// The parts a complete installer kit holds, as relative paths; the flag is true where the part
// must be a folder and false where it must be a file, as the WrongKinds case shows.
const std::vector<KitPart> kInstallerParts = {
    {L"Vemora", true}, {L"Install\\setup.bat", false}, {L"InstallSkin\\ClickInstall.xml", false}};

// One layout: what is created below a fresh kit folder, and which parts must then be reported.
struct PartsCase {
    const char* name;
    std::vector<const wchar_t*> folders;  // made below the kit folder
    std::vector<const wchar_t*> files;
    // Listed in the order of kInstallerParts, since the result is compared as an ordered vector.
    std::vector<const wchar_t*> missing;  // as reported, relative
};
// Lets gtest name a case by its name field instead of printing its bytes.
void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.name; }

class KitParts : public testing::TestWithParam<PartsCase> {};

}  // namespace

TEST_P(KitParts, AreMissingUnlessThereAsWhatTheyMustBe)
{
    ScopedTempFolder kit(L"kit parts");
    for (const wchar_t* folder : GetParam().folders)
        CreateFolders(kit / folder);
    for (const wchar_t* file : GetParam().files)
        ASSERT_TRUE(WriteFileBytes(kit / file, "x"));
    std::vector<std::wstring> expected;
    // Each missing part is expected as its full path below the kit folder.
    for (const wchar_t* part : GetParam().missing)
        expected.push_back(kit / part);
    EXPECT_EQ(MissingParts(kit.Path(), kInstallerParts), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Kits, KitParts,
    testing::Values(
        PartsCase{"Whole", {L"Vemora", L"Install", L"InstallSkin"},
                  {L"Install\\setup.bat", L"InstallSkin\\ClickInstall.xml"}, {}},
        PartsCase{"Empty", {}, {}, {L"Vemora", L"Install\\setup.bat", L"InstallSkin\\ClickInstall.xml"}},
        // A file where the product folder belongs, a folder where the script does.
        PartsCase{"WrongKinds", {L"Install\\setup.bat", L"InstallSkin"},
                  {L"Vemora", L"InstallSkin\\ClickInstall.xml"}, {L"Vemora", L"Install\\setup.bat"}},
        PartsCase{"SkinFolderWithoutLayout", {L"Vemora", L"Install", L"InstallSkin"}, {L"Install\\setup.bat"},
                  {L"InstallSkin\\ClickInstall.xml"}}),
    [](const testing::TestParamInfo<PartsCase>& info) { return info.param.name; });

// The message is the program's label, a fixed phrase, every path joined by an ideographic comma, a
// full stop and then the advice as given; a single path gets no separator.
TEST(KitPartsText, NamesEveryMissingPathThenTheAdvice)
{
    EXPECT_EQ(MissingPartsText(L"安装程序", {L"D:\\kit\\Vemora", L"D:\\kit\\Install\\setup.bat"}, L"请解压。"),
              L"安装程序不完整：找不到 D:\\kit\\Vemora、D:\\kit\\Install\\setup.bat。请解压。");
    EXPECT_EQ(MissingPartsText(L"更新程序", {L"C:\\p\\mainSkin\\Update.xml"}, L"请重新安装 Morvane。"),
              L"更新程序不完整：找不到 C:\\p\\mainSkin\\Update.xml。请重新安装 Morvane。");
}
