// The setup's unpack folder under a test's own parent folder: its name, its
// lock, its removal, and which folders an ended run left behind go.
#include "setup_folder.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <regex>

TEST(SetupFolder, IsANewRandomlyNamedFolderThatHoldsItsLockAndGoesWithEverythingInIt)
{
    ScopedTempFolder parent(L"setup-parent");
    std::wstring first;
    {
        SetupFolder folder(parent.Path());
        SetupFolder second(parent.Path());
        ASSERT_TRUE(folder.Ready());
        ASSERT_TRUE(second.Ready());
        EXPECT_NE(folder.Path(), second.Path());
        first = folder.Path();
        EXPECT_TRUE(std::regex_match(first, std::wregex(L".*\\\\MorvaneSetup-[0-9a-f]{32}"))) << ToUtf8(first);
        EXPECT_EQ(FolderEntries(first), std::vector<std::wstring>{L"setup.lock"});
        // Held: nobody deletes it while the setup runs.
        EXPECT_FALSE(DeleteFileW((first + L"\\setup.lock").c_str()));
        CreateFolders(first + L"\\Vemora\\mainSkin");
        ASSERT_TRUE(WriteFileBytes(first + L"\\Vemora\\mainSkin\\Update.xml", "<x/>"));
        SetFileAttributesW((first + L"\\Vemora\\mainSkin\\Update.xml").c_str(), FILE_ATTRIBUTE_READONLY);
    }
    EXPECT_EQ(FolderEntries(parent.Path()), std::vector<std::wstring>{});
}

TEST(SetupFolder, IsNotMadeWhereThereIsNoParent)
{
    ScopedTempFolder parent(L"setup-parent");
    SetupFolder folder(parent / L"missing");
    EXPECT_FALSE(folder.Ready());
    EXPECT_FALSE(FolderExists(parent / L"missing"));
}

TEST(EndedSetupFolders, GoUnlessARunningSetupHoldsThemOrTheyAreNotTheSetups)
{
    ScopedTempFolder parent(L"setup-parent");
    SetupFolder running(parent.Path());
    ASSERT_TRUE(running.Ready());
    const std::wstring runningName = running.Path().substr(parent.Path().size() + 1);
    struct Left {
        const wchar_t* name;
        const char* lock;  // null: no lock file
    };
    const Left ended[] = {{L"MorvaneSetup-ended-with-lock", ""}, {L"MorvaneSetup-ended-before-lock", nullptr}};
    for (const Left& left : ended) {
        CreateFolders(parent / left.name + L"\\Vemora");
        ASSERT_TRUE(WriteFileBytes(parent / left.name + L"\\Vemora\\update.exe", "x"));
        if (left.lock != nullptr) {
            ASSERT_TRUE(WriteFileBytes(parent / left.name + L"\\setup.lock", left.lock));
        }
    }
    CreateFolders(parent / L"OtherSetup-1");
    ASSERT_TRUE(WriteFileBytes(parent / L"MorvaneSetup-a-file", "not a folder"));

    RemoveEndedSetupFolders(parent.Path());

    std::vector<std::wstring> expected = {L"MorvaneSetup-a-file", runningName, L"OtherSetup-1"};
    std::sort(expected.begin(), expected.end());
    std::vector<std::wstring> left = FolderEntries(parent.Path());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(FileExists(running.Path() + L"\\setup.lock"));
}
