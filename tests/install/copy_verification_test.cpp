// The check after the copy and the file list under it: a product folder
// counts as installed only when every file of the kit's lies at the same
// place with the same size; the free-space check adds the same files up.
#include "copy_verification.h"
#include "install_check.h"
#include "common/product_files.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A kit's product folder: a file at the top, a hidden one, a nested one
// with a Chinese name, and an empty folder.
void MakeKitProduct(const std::wstring& product)
{
    CreateFolders(product + L"\\data\\deep");
    CreateFolders(product + L"\\empty folder");
    ASSERT_TRUE(WriteFileBytes(product + L"\\Morvane.exe", std::string(3000, 'x')));
    ASSERT_TRUE(WriteFileBytes(product + L"\\hidden.dat", "secret"));
    SetFileAttributesW((product + L"\\hidden.dat").c_str(), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(WriteFileBytes(product + L"\\data\\deep\\\x8BBE\x7F6E.ini", "[net]\r\n"));
}

struct DamageCase {
    const char* name;
    std::function<void(const std::wstring& installed)> damage;
    bool copiedWhole;
};
void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class CopyVerification : public testing::TestWithParam<DamageCase> {};

}  // namespace

TEST(ProductFiles, ListsEveryFileBelowWithItsSize)
{
    ScopedTempFolder temp(L"product-files");
    MakeKitProduct(temp / L"Vemora");
    std::vector<ProductFile> files;
    ASSERT_TRUE(ListProductFiles(temp / L"Vemora", files));
    std::vector<std::pair<std::wstring, uint64_t>> found;
    for (const ProductFile& file : files)
        found.emplace_back(file.relativePath, file.size);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::pair<std::wstring, uint64_t>>{
                         {L"Morvane.exe", 3000}, {L"data\\deep\\\x8BBE\x7F6E.ini", 7}, {L"hidden.dat", 6}}));
    EXPECT_EQ(TotalSize(files), 3013u);
}

TEST(ProductFiles, MissingFolderIsNoEmptyProduct)
{
    std::vector<ProductFile> files = {{L"kept", 1}};
    EXPECT_FALSE(ListProductFiles(L"C:\\no such product folder", files));
    EXPECT_EQ(files.size(), 1u);
}

TEST_P(CopyVerification, ComparesEveryFileOfTheKitByPlaceAndSize)
{
    ScopedTempFolder temp(L"copy-check");
    const std::wstring kit = temp / L"kit\\Vemora";
    const std::wstring installed = temp / L"route\\Vemora";
    MakeKitProduct(kit);
    MakeKitProduct(installed);
    GetParam().damage(installed);
    EXPECT_EQ(ProductCopiedWhole(kit, installed), GetParam().copiedWhole);
}

INSTANTIATE_TEST_SUITE_P(
    Copies, CopyVerification,
    testing::Values(
        DamageCase{"Whole", [](const std::wstring&) {}, true},
        // Files of the user's earlier installation do not matter.
        DamageCase{"ExtraFiles", [](const std::wstring& p) { WriteFileBytes(p + L"\\user.cfg", "u"); }, true},
        DamageCase{"NestedFileMissing",
                   [](const std::wstring& p) { DeleteFileW((p + L"\\data\\deep\\\x8BBE\x7F6E.ini").c_str()); },
                   false},
        DamageCase{"HiddenFileMissing",
                   [](const std::wstring& p) {
                       SetFileAttributesW((p + L"\\hidden.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
                       DeleteFileW((p + L"\\hidden.dat").c_str());
                   },
                   false},
        // An older product left in place by a copy that stopped at it.
        DamageCase{"OtherSize", [](const std::wstring& p) { WriteFileBytes(p + L"\\Morvane.exe", "old"); }, false},
        DamageCase{"FolderInsteadOfFile",
                   [](const std::wstring& p) {
                       DeleteFileW((p + L"\\Morvane.exe").c_str());
                       CreateFolders(p + L"\\Morvane.exe");
                   },
                   false},
        DamageCase{"NothingCopied", [](const std::wstring& p) { RemoveTree(p); }, false}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(CopyVerification, UnreadableKitIsNoInstallation)
{
    ScopedTempFolder temp(L"copy-check");
    MakeKitProduct(temp / L"route\\Vemora");
    EXPECT_FALSE(ProductCopiedWhole(temp / L"kit\\Vemora", temp / L"route\\Vemora"));
}

namespace {

struct MegabyteCase {
    const char* name;
    uint64_t bytes;
    uint64_t up;
    uint64_t down;
};
void PrintTo(const MegabyteCase& c, std::ostream* os) { *os << c.name; }

class Megabytes : public testing::TestWithParam<MegabyteCase> {};

constexpr uint64_t kMiB = 1024ull * 1024;

}  // namespace

TEST_P(Megabytes, NeedRoundedUpFreeSpaceCutDown)
{
    EXPECT_EQ(MegabytesUp(GetParam().bytes), GetParam().up);
    EXPECT_EQ(MegabytesDown(GetParam().bytes), GetParam().down);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, Megabytes,
    testing::Values(MegabyteCase{"Nothing", 0, 0, 0}, MegabyteCase{"OneByte", 1, 1, 0},
                    MegabyteCase{"ExactlyOneMiB", kMiB, 1, 1},
                    MegabyteCase{"OneMiBAndAByte", kMiB + 1, 2, 1},
                    MegabyteCase{"Beyond4GiB", 5000 * kMiB + 512, 5001, 5000}),
    [](const testing::TestParamInfo<MegabyteCase>& info) { return info.param.name; });

TEST(SpaceCheck, NeedIsTheProductPlusTenPercentRoundedUp)
{
    EXPECT_EQ(BytesNeededFor(0), 0u);
    EXPECT_EQ(BytesNeededFor(1), 2u);
    EXPECT_EQ(BytesNeededFor(1000), 1100u);
    EXPECT_EQ(BytesNeededFor(1001), 1102u);
    EXPECT_EQ(BytesNeededFor(6529468), 7182415u);
}

TEST(SpaceCheck, RouteDriveWithRoomPasses)
{
    ScopedTempFolder temp(L"space-check");
    MakeKitProduct(temp / L"Vemora");
    SpaceCheck space = CheckSpaceFor(temp / L"Vemora", L"C:\\Program Files (x86)");
    EXPECT_TRUE(space.enough);
    EXPECT_EQ(space.neededBytes, BytesNeededFor(3013));
    ULARGE_INTEGER free = {};
    ASSERT_TRUE(GetDiskFreeSpaceExW(L"C:\\", &free, nullptr, nullptr));
    // Other programs write meanwhile: the same drive, within 100 MiB.
    EXPECT_LT(space.freeBytes > free.QuadPart ? space.freeBytes - free.QuadPart
                                              : free.QuadPart - space.freeBytes,
              100 * kMiB);
}

// A drive that tells nothing is left to the copy and the check after it.
TEST(SpaceCheck, UnknownDriveIsNotRefusedHere)
{
    ScopedTempFolder temp(L"space-check");
    MakeKitProduct(temp / L"Vemora");
    EXPECT_TRUE(CheckSpaceFor(temp / L"Vemora", L"Q:\\Morvane").enough);
}
