// The real Morvane-Setup.exe (the setup program with the built kit appended)
// under Wine + Xvfb, started from a Downloads folder as a user starts it: it
// unpacks the kit into a new folder under the system's temporary folder, the
// installer runs from there to its end, and the folder goes, with any an
// earlier run left. A download changed or cut on its way is refused with a
// message, and neither a product nor a folder is left.
#include "installer_session.h"

#include "child_process.h"
#include "kit_fixture.h"
#include "msaa_client.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <iostream>
#include <regex>
#include <string>
#include <vector>

namespace {

const wchar_t kDefaultRoute[] = L"C:\\Program Files (x86)";
const wchar_t kFolderPrefix[] = L"MorvaneSetup-";

std::wstring SystemTemp()
{
    wchar_t windows[MAX_PATH] = {};
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    return std::wstring(windows) + L"\\Temp";
}

// Windows paths compare without case: the folder Windows names "temp" is
// the "Temp" the setup asked for.
std::vector<std::wstring> Lowered(std::vector<std::wstring> lines)
{
    for (std::wstring& line : lines)
        CharLowerBuffW(&line[0], static_cast<DWORD>(line.size()));
    return lines;
}

std::vector<std::wstring> SetupFolders()
{
    std::vector<std::wstring> found;
    for (const std::wstring& name : FolderEntries(SystemTemp())) {
        if (name.compare(0, wcslen(kFolderPrefix), kFolderPrefix) == 0)
            found.push_back(name);
    }
    return found;
}

void RemoveSetupFolders()
{
    for (const std::wstring& name : SetupFolders())
        RemoveTree(SystemTemp() + L"\\" + name);
}

// The setup as published, copied into a folder of its own.
class DownloadedSetup {
public:
    DownloadedSetup() : m_downloads(L"Downloads")
    {
        RemoveSetupFolders();
        m_bytes = ReadFileBytes(BinFile(L"Morvane-Setup.exe"));
        m_programSize = ReadFileBytes(BinFile(L"setup.exe")).size();
    }
    ~DownloadedSetup() { RemoveSetupFolders(); }

    std::string& Bytes() { return m_bytes; }
    size_t ProgramSize() const { return m_programSize; }
    std::wstring Path() const { return m_downloads / L"Morvane-Setup.exe"; }

    bool Start(ChildProcess& process, const std::wstring& spyLog)
    {
        if (!WriteFileBytes(Path(), m_bytes))
            return false;
        ChildProcess::Options options;
        options.environment.push_back(L"KIT_SPY_LOG=" + spyLog);
        options.workingFolder = m_downloads.Path();
        return process.Start(Path(), L"", options);
    }

private:
    ScopedTempFolder m_downloads;
    std::string m_bytes;
    size_t m_programSize = 0;
};

double SecondsSince(const LARGE_INTEGER& started)
{
    LARGE_INTEGER now = {};
    LARGE_INTEGER frequency = {};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - started.QuadPart) / static_cast<double>(frequency.QuadPart);
}

class SetupRun : public testing::Test {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }
    static void TearDownTestSuite() { CoUninitialize(); }
};

}  // namespace

TEST_F(SetupRun, UnpacksRunsTheInstallerToItsEndAndLeavesNoFolder)
{
    InstallLeftovers leftovers(kDefaultRoute);
    DownloadedSetup setup;
    ASSERT_GT(setup.Bytes().size(), setup.ProgramSize()) << "no kit appended";
    // What an earlier run that ended half-way left: its lock is not held.
    const std::wstring earlier = SystemTemp() + L"\\MorvaneSetup-0123456789abcdef";
    CreateFolders(earlier + L"\\Vemora");
    ASSERT_TRUE(WriteFileBytes(earlier + L"\\setup.lock", ""));
    ASSERT_TRUE(WriteFileBytes(earlier + L"\\Vemora\\update.exe", "left over"));

    ScopedTempFolder logs(L"setup-logs");
    ChildProcess process;
    LARGE_INTEGER started = {};
    QueryPerformanceCounter(&started);
    ASSERT_TRUE(setup.Start(process, logs / L"spy.log"));
    HWND window = msaa::WaitForTopWindow({0, L"安装程序"}, kStepWaitMs, 5);
    ASSERT_NE(window, nullptr) << "no installer window";
    std::cout << "Morvane-Setup.exe: installer window on screen "
              << static_cast<int>(SecondsSince(started) * 1000) << " ms after the setup was started\n";

    // The installer runs from the one new folder; the earlier one is gone.
    const std::vector<std::wstring> folders = SetupFolders();
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(std::regex_match(folders[0], std::wregex(L"MorvaneSetup-[0-9a-f]{32}")))
        << ToUtf8(folders[0]);
    const std::wstring unpacked = SystemTemp() + L"\\" + folders[0];
    EXPECT_EQ(FolderState(unpacked, [](const std::wstring& name) { return name == L"setup.lock"; }),
              FolderState(BuiltKitFolder()));

    ASSERT_TRUE(AcceptLicence(window));
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_BtnQuickInstall"));
    ASSERT_TRUE(msaa::WaitForElement(window, L"ID_BtnTryRightnow",
                                     [](const msaa::Element& e) { return e.Visible(); }, kStepWaitMs))
        << "the installer did not finish";
    EXPECT_TRUE(process.IsRunning()) << "the setup did not wait for the installer";
    ASSERT_TRUE(msaa::ClickThatEnds(window, L"ID_BtnTryRightnow"));
    ASSERT_TRUE(process.WaitForExit(kStepWaitMs)) << "the setup did not end with the installer";
    EXPECT_EQ(process.ExitCode(), 0u);

    EXPECT_EQ(SetupFolders(), std::vector<std::wstring>{}) << "a folder stayed in " << ToUtf8(SystemTemp());
    const std::wstring installed = std::wstring(kDefaultRoute) + L"\\Vemora";
    EXPECT_EQ(FolderState(installed, [](const std::wstring& name) {
                  return name == L"InstallTime.txt" || name == L"Morvane.log" || name == L"install.log";
              }),
              FolderState(BuiltKitFolder() + L"\\Vemora"));
    const std::wstring copyLine = L"xcopy|Xcopy \"" + unpacked + L"\\Vemora\"  \"" + installed + L"\"  /e /i /h /y";
    EXPECT_EQ(Lowered(LogLines(logs / L"spy.log")),
              Lowered({L"taskkill|taskkill /f /t /im Morvane.exe", copyLine}));
    // The product the installer started, before the leftovers go.
    EXPECT_TRUE(WaitUntil([&] { return FileExists(installed + L"\\Morvane.log"); }, kStepWaitMs));
}

namespace {

struct DamageCase {
    const char* name;
    void (*damage)(std::string& bytes, size_t programSize);
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

const DamageCase kDamages[] = {
    {"OneByteFlippedInThePayload",
     [](std::string& bytes, size_t programSize) { bytes[programSize + (bytes.size() - programSize) / 2] ^= 0x01; }},
    {"CutShort", [](std::string& bytes, size_t programSize) { bytes.resize(programSize + (bytes.size() - programSize) / 2); }},
    {"CutBeforeItsLastBytes", [](std::string& bytes, size_t) { bytes.resize(bytes.size() - 10); }},
    {"ProgramWithoutPayload", [](std::string& bytes, size_t programSize) { bytes.resize(programSize); }},
};

class DamagedSetup : public testing::TestWithParam<DamageCase> {};

}  // namespace

TEST_P(DamagedSetup, IsRefusedWithAMessageAndLeavesNothing)
{
    InstallLeftovers leftovers(kDefaultRoute);
    DownloadedSetup setup;
    GetParam().damage(setup.Bytes(), setup.ProgramSize());
    ScopedTempFolder logs(L"setup-logs");
    ChildProcess process;
    ASSERT_TRUE(setup.Start(process, logs / L"spy.log"));

    MessageBoxSeen seen;
    ASSERT_TRUE(WaitForMessageBox(process.Id(), L"提示框", kStepWaitMs, seen)) << "no message";
    EXPECT_EQ(seen.texts, std::vector<std::wstring>{L"安装包已损坏，请重新下载。"});
    // Gone before the message is read.
    EXPECT_EQ(SetupFolders(), std::vector<std::wstring>{});
    AnswerOk(seen);
    ASSERT_TRUE(process.WaitForExit(kStepWaitMs)) << "the setup kept running after OK";
    EXPECT_EQ(process.ExitCode(), 1u);
    EXPECT_EQ(process.ProcessesEverRun(), 1u) << "the setup started a program";
    EXPECT_FALSE(FileExists(logs / L"spy.log")) << ReadFileBytes(logs / L"spy.log");
    EXPECT_FALSE(FolderExists(std::wstring(kDefaultRoute) + L"\\Vemora"));
    EXPECT_EQ(SetupFolders(), std::vector<std::wstring>{});
}

INSTANTIATE_TEST_SUITE_P(Downloads, DamagedSetup, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });
