// Each program of the kit started without what it needs beside it, the real
// .exe under Wine: install.exe copied alone into an empty folder (as when it
// is started from inside a downloaded zip) or without its layout, and the
// installed uninstall.exe and update.exe without their skins. Each says what
// is missing and what to do in a message box, read as a screen reader reads
// it, and ends at OK having started and written nothing.
#include "child_process.h"
#include "kit_fixture.h"
#include "msaa_client.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct MissingCase {
    const char* name;
    const wchar_t* program;  // in the kit
    bool alone;              // copied alone into an empty folder, not run in the kit
    std::vector<const wchar_t*> removed;  // from the program's folder
    // The box's text for the program's folder.
    std::wstring (*text)(const std::wstring& folder);
};
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\'));
}

std::wstring FileNameOf(const std::wstring& path)
{
    return path.substr(path.find_last_of(L'\\') + 1);
}

const MissingCase kCases[] = {
    {"InstallerAloneInAnEmptyFolder", L"install.exe", true, {},
     [](const std::wstring& f) {
         return L"安装程序不完整：找不到 " + f + L"\\Vemora、" + f + L"\\Install\\setup.bat、" + f +
                L"\\InstallSkin\\ClickInstall.xml。请将下载的压缩包全部解压到同一个文件夹，再运行其中的 install.exe。";
     }},
    {"InstallerWithoutItsLayout", L"install.exe", false, {L"InstallSkin\\ClickInstall.xml"},
     [](const std::wstring& f) {
         return L"安装程序不完整：找不到 " + f +
                L"\\InstallSkin\\ClickInstall.xml。请将下载的压缩包全部解压到同一个文件夹，再运行其中的 install.exe。";
     }},
    {"UninstallerWithoutItsSkin", L"Vemora\\uninstall.exe", false, {L"InstallSkin"},
     [](const std::wstring& f) {
         return L"卸载程序不完整：找不到 " + f + L"\\InstallSkin\\ClickUninstall.xml。请重新安装 Morvane 后再卸载。";
     }},
    {"UpdaterWithoutItsSkin", L"Vemora\\update.exe", false, {L"mainSkin"},
     [](const std::wstring& f) {
         return L"更新程序不完整：找不到 " + f + L"\\mainSkin\\Update.xml。请重新安装 Morvane。";
     }},
};

class MissingParts : public testing::TestWithParam<MissingCase> {};

}  // namespace

TEST_P(MissingParts, AreToldInAMessageBoxAndTheProgramEndsHavingDoneNothing)
{
    const MissingCase& c = GetParam();
    KitCopy kit;
    ScopedTempFolder empty(L"program alone");
    std::wstring program = kit / c.program;
    if (c.alone) {
        program = empty / FileNameOf(program);
        ASSERT_TRUE(CopyFileTo(kit / c.program, program));
    }
    const std::wstring folder = FolderOf(program);
    for (const wchar_t* part : c.removed) {
        const std::wstring path = folder + L"\\" + part;
        if (FolderExists(path))
            RemoveTree(path);
        else
            ASSERT_TRUE(DeleteFileW(path.c_str())) << ToUtf8(path);
    }
    const std::vector<std::wstring> entriesBefore = FolderEntries(folder);
    const std::vector<std::wstring> stateBefore = FolderState(kit.Root());
    ScopedTempFolder logs(L"missing-parts-logs");

    ChildProcess child;
    ChildProcess::Options options;
    options.environment.push_back(L"KIT_SPY_LOG=" + (logs / L"spy.log"));
    options.workingFolder = folder;
    ASSERT_TRUE(child.Start(program, L"", options));
    HWND box = msaa::WaitForTopWindow({child.Id(), L"提示框", L"#32770"}, kStepWaitMs);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(GetWindow(box, GW_OWNER), nullptr) << "the box has an owner window";
    std::vector<std::wstring> names;
    ASSERT_TRUE(msaa::ControlNames(box, names));
    // The text and the one button, whose caption is in the system's language.
    const std::wstring text = c.text(folder);
    const std::vector<std::wstring> expected = {text, msaa::WindowText(GetDlgItem(box, IDOK))};
    EXPECT_TRUE(std::is_permutation(names.begin(), names.end(), expected.begin(), expected.end()))
        << names.size() << " names; the text is " << (std::count(names.begin(), names.end(), text) ? "" : "not ")
        << "among them";

    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    ASSERT_TRUE(child.WaitForExit(kStepWaitMs)) << "the program kept running after OK";
    EXPECT_EQ(child.ProcessesEverRun(), 1u) << "a command ran";
    EXPECT_FALSE(FileExists(logs / L"spy.log")) << ReadFileBytes(logs / L"spy.log");
    EXPECT_EQ(FolderEntries(folder), entriesBefore);
    EXPECT_EQ(FolderState(kit.Root()), stateBefore);
}

INSTANTIATE_TEST_SUITE_P(Programs, MissingParts, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MissingCase>& info) { return info.param.name; });
