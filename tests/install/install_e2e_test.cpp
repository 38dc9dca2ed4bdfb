// The real install.exe from a copy of the kit, under Wine + Xvfb, operated
// through its accessibility tree as a user would: quick install with the
// default route, custom install with a typed route, the accept box, and
// what reaches the disk, the desktop and the started product.
#include "installer_session.h"
#include "copy_verification.h"
#include "install_check.h"
#include "install_location.h"
#include "common/product_files.h"

#include "msaa_client.h"

#include <shlobj.h>
#include <shobjidl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <regex>

namespace {

// The count takes 5 s; the finish then waits for the copy and the setup
// script, which a loaded machine may take many times as long to start.
constexpr DWORD kFinishTimeoutMs = kStepWaitMs;

const wchar_t kDefaultRoute[] = L"C:\\Program Files (x86)";
const wchar_t kStopCommand[] = L"taskkill|taskkill /f /t /im Morvane.exe";

std::wstring CopyLine(const std::wstring& kitRoot, const std::wstring& route)
{
    return L"xcopy|Xcopy \"" + kitRoot + L"\\Vemora\"  \"" + route + L"\\Vemora\"  /e /i /h /y";
}

// Start-up times of the runs, printed once at the end.
std::vector<double>& StartupTimes()
{
    static std::vector<double> times;
    return times;
}

HWND OpenInstaller(InstallerSession& session)
{
    if (!session.Start())
        return nullptr;
    double seconds = 0;
    HWND window = session.WaitForWindow(kStepWaitMs, seconds);
    if (window != nullptr) {
        StartupTimes().push_back(seconds);
        std::cout << "install.exe: window on screen " << static_cast<int>(seconds * 1000)
                  << " ms after the process was started\n";
    }
    return window;
}

msaa::Element ElementOf(HWND window, const std::wstring& idName)
{
    msaa::Tree tree;
    EXPECT_TRUE(msaa::Snapshot(window, tree)) << "no accessibility tree";
    const msaa::Element* element = tree.Find(idName);
    EXPECT_NE(element, nullptr) << ToUtf8(idName) << " is not in the window";
    return element != nullptr ? *element : msaa::Element();
}

bool WaitFor(HWND window, const std::wstring& idName,
             const std::function<bool(const msaa::Element&)>& condition, DWORD timeoutMs = kStepWaitMs)
{
    return msaa::WaitForElement(window, idName, condition, timeoutMs);
}

// The kit's product folder as the tests want it copied: an empty folder, a
// hidden file and a nested file besides the stand-in product.
void AddProductContent(InstallerSession& session)
{
    std::wstring product = session.Kit().Product();
    CreateFolders(product + L"\\empty folder");
    CreateFolders(product + L"\\data\\deep");
    ASSERT_TRUE(WriteFileBytes(product + L"\\data\\deep\\设置.ini", "[net]\r\n"));
    ASSERT_TRUE(WriteFileBytes(product + L"\\hidden.dat", "secret"));
    SetFileAttributesW((product + L"\\hidden.dat").c_str(), FILE_ATTRIBUTE_HIDDEN);
}

void ExpectProductCopied(InstallerSession& session, const std::wstring& installed)
{
    std::vector<std::wstring> expected = FilesBelow(session.Kit().Product());
    EXPECT_TRUE(WaitUntil([&] { return FilesBelow(installed) == expected; }, kStepWaitMs))
        << FilesBelow(installed).size() << " of " << expected.size() << " files in "
        << ToUtf8(installed);
    EXPECT_TRUE(FolderExists(installed + L"\\empty folder"));
    DWORD hidden = GetFileAttributesW((installed + L"\\hidden.dat").c_str());
    EXPECT_TRUE(hidden != INVALID_FILE_ATTRIBUTES && (hidden & FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(ReadFileBytes(installed + L"\\data\\deep\\设置.ini"), "[net]\r\n");
}

// The record the installer wrote before the copy, carried to the route.
void ExpectInstallTime(const std::wstring& installed, int64_t from, int64_t to)
{
    std::string record = ReadFileBytes(installed + L"\\InstallTime.txt");
    long long seconds = 0;
    char end[3] = {};
    ASSERT_EQ(std::sscanf(record.c_str(), "installtime %lld%2c", &seconds, end), 2) << record;
    EXPECT_EQ(std::string(end), "\r\n");
    EXPECT_EQ(record, "installtime " + std::to_string(seconds) + "\r\n");
    EXPECT_GE(seconds, from);
    EXPECT_LE(seconds, to);
}

// The last page's button: the shortcut, the product started through it with
// "-a a", and the installer gone.
void FinishAndExpectProductStarted(InstallerSession& session, HWND window,
                                   const std::wstring& route)
{
    std::wstring installed = route + L"\\Vemora";
    ASSERT_TRUE(msaa::ClickThatEnds(window, L"ID_BtnTryRightnow"));
    EXPECT_TRUE(session.Process().WaitForExit(kStepWaitMs)) << "the installer did not close";

    LinkInfo link;
    ASSERT_TRUE(ReadShortcut(InstallLeftovers::DesktopLink(), link)) << "no readable desktop link";
    EXPECT_EQ(link.target, installed + L"\\Morvane.exe");
    EXPECT_EQ(link.workingFolder, installed + L"\\");

    std::vector<std::wstring> expected = {L"version=1.0.0 args=-a a"};
    EXPECT_TRUE(WaitUntil([&] { return LogLines(installed + L"\\Morvane.log") == expected; }, kStepWaitMs))
        << "the product did not log its start with -a a";
}

class InstallerFlow : public testing::Test {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }
    static void TearDownTestSuite()
    {
        CoUninitialize();
        for (double seconds : StartupTimes())
            std::cout << "start to window: " << static_cast<int>(seconds * 1000) << " ms\n";
    }
};

}  // namespace

TEST_F(InstallerFlow, QuickInstallWithTheDefaultRoute)
{
    InstallLeftovers leftovers(kDefaultRoute);
    InstallerSession session(L"kit with blanks");
    AddProductContent(session);
    session.RecordSetupScript();
    session.PlantHijackers();
    HWND window = OpenInstaller(session);
    ASSERT_NE(window, nullptr) << "no installer window";

    EXPECT_FALSE(ElementOf(window, L"ID_BtnQuickInstall").Enabled());
    EXPECT_FALSE(ElementOf(window, L"ID_UserInstall").Enabled());
    EXPECT_FALSE(ElementOf(window, L"ID_BtnTryRightnow").Visible());
    EXPECT_EQ(ElementOf(window, L"ID_EditRoute").value, kDefaultRoute);
    ASSERT_TRUE(AcceptLicence(window));

    int64_t before = static_cast<int64_t>(std::time(nullptr));
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_BtnQuickInstall"));
    ASSERT_TRUE(WaitFor(window, L"ID_ElePage3", [](const msaa::Element& e) { return e.Visible(); }));
    EXPECT_FALSE(ElementOf(window, L"ID_EleFirstPage").Visible());

    // The percentage never falls; the start button shows only after 100 %.
    std::vector<int> seen;
    bool finished = WaitUntil([&] {
        msaa::Tree tree;
        if (!msaa::Snapshot(window, tree))
            return false;
        const msaa::Element* percent = tree.Find(L"ID_TextPercent");
        const msaa::Element* start = tree.Find(L"ID_BtnTryRightnow");
        if (percent == nullptr || start == nullptr)
            return false;
        int value = _wtoi(percent->name.c_str());
        if (start->Visible()) {
            // A tree is read element by element, so a tick may fall between
            // two of them: the finished state is read once more, whole.
            EXPECT_EQ(ElementOf(window, L"ID_TextPercent").name, L"100%");
            EXPECT_FALSE(ElementOf(window, L"ID_EleTextPercentContent").Visible());
            return true;
        }
        EXPECT_EQ(percent->name, std::to_wstring(value) + L"%");
        if (seen.empty() || seen.back() != value)
            seen.push_back(value);
        return false;
    }, kFinishTimeoutMs, 30);
    int64_t after = static_cast<int64_t>(std::time(nullptr));
    ASSERT_TRUE(finished) << "the start button did not appear";
    // How many steps a look from here catches depends on the machine's load
    // (the steps themselves are the window tests'); whatever was caught rises.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << testing::PrintToString(seen);

    std::wstring installed = std::wstring(kDefaultRoute) + L"\\Vemora";
    ExpectProductCopied(session, installed);
    ExpectInstallTime(installed, before, after);
    EXPECT_EQ(session.SpyLines(),
              (std::vector<std::wstring>{kStopCommand, CopyLine(session.Kit().Root(), kDefaultRoute)}));
    EXPECT_TRUE(WaitUntil([&] { return !LogLines(session.SetupLog()).empty(); }, kStepWaitMs));
    EXPECT_EQ(LogLines(session.SetupLog()),
              std::vector<std::wstring>{L"\"" + session.Kit().Root() + L"/Install/setup.bat\""});
    EXPECT_FALSE(FileExists(session.PlantedLog())) << ReadFileBytes(session.PlantedLog());

    FinishAndExpectProductStarted(session, window, kDefaultRoute);
}

namespace {

struct RouteCase {
    const char* name;
    std::wstring (*route)();
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

std::wstring BuildFolder()
{
    std::wstring bin = BinFolder();
    return bin.substr(0, bin.find_last_of(L'\\'));
}

class CustomInstall : public testing::TestWithParam<RouteCase> {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }
    static void TearDownTestSuite() { CoUninitialize(); }
};

}  // namespace

// Whole GiB free on the drive, read the way the window reads it.
long FreeGib(const std::wstring& drive)
{
    return std::wcstol(FormatFreeSpace(drive).c_str(), nullptr, 10);
}

// The drive's free space moves while other programs write: the figure shown
// lies within a GiB of the test's own readings from before the window read it
// and from now.
void ExpectFreeSpaceShown(const std::wstring& shown, const std::wstring& drive, long gibBefore)
{
    ASSERT_GE(shown.size(), 2u) << ToUtf8(shown);
    EXPECT_EQ(shown.back(), L'G') << ToUtf8(shown);
    const long shownGib = std::wcstol(shown.c_str(), nullptr, 10);
    const long gibNow = FreeGib(drive);
    EXPECT_GE(shownGib, std::min(gibBefore, gibNow) - 1) << ToUtf8(shown);
    EXPECT_LE(shownGib, std::max(gibBefore, gibNow) + 1) << ToUtf8(shown);
}

TEST_P(CustomInstall, InstallsToTheTypedRouteAndShowsItsDrive)
{
    std::wstring route = GetParam().route();
    std::wstring letter = route.substr(0, 1);
    InstallLeftovers leftovers(route);
    InstallerSession session;
    AddProductContent(session);
    const long systemDriveGib = FreeGib(L"C:");
    HWND window = OpenInstaller(session);
    ASSERT_NE(window, nullptr) << "no installer window";
    ASSERT_TRUE(AcceptLicence(window));

    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_UserInstall"));
    ASSERT_TRUE(WaitFor(window, L"ID_ElePage2", [](const msaa::Element& e) { return e.Visible(); }));
    EXPECT_FALSE(ElementOf(window, L"ID_EleFirstPage").Visible());
    EXPECT_FALSE(ElementOf(window, L"ID_ElePage3").Visible());
    // Before any change: drive C:'s space and the layout's label.
    ExpectFreeSpaceShown(ElementOf(window, L"ID_TextLeave").name, L"C:", systemDriveGib);

    const long routeDriveGib = FreeGib(letter + L":");
    ASSERT_TRUE(TypeRoute(window, route));
    std::wstring label = letter + L"盘可用空间：";
    EXPECT_TRUE(WaitFor(window, L"ID_TextLocation",
                        [&](const msaa::Element& e) { return e.name == label; }))
        << ToUtf8(ElementOf(window, L"ID_TextLocation").name);
    std::wstring space = ElementOf(window, L"ID_TextLeave").name;
    ExpectFreeSpaceShown(space, letter + L":", routeDriveGib);
    EXPECT_NE(space, L"0G");

    int64_t before = static_cast<int64_t>(std::time(nullptr));
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_BtnQuick2"));
    ASSERT_TRUE(WaitFor(window, L"ID_ElePage3", [](const msaa::Element& e) { return e.Visible(); }));
    std::wstring installed = route + L"\\Vemora";
    ExpectProductCopied(session, installed);
    ExpectInstallTime(installed, before, static_cast<int64_t>(std::time(nullptr)));
    EXPECT_TRUE(session.WaitForSpyLine(CopyLine(session.Kit().Root(), route), kStepWaitMs))
        << ToUtf8(session.SpyLines().back());

    ASSERT_TRUE(WaitFor(window, L"ID_BtnTryRightnow", [](const msaa::Element& e) { return e.Visible(); },
                        kFinishTimeoutMs));
    FinishAndExpectProductStarted(session, window, route);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, CustomInstall,
    testing::Values(RouteCase{"WithBlanks", [] { return std::wstring(L"C:\\Morvane Test Route"); }},
                    // On another drive, and longer than 31 characters.
                    RouteCase{"LongerThan31OnAnotherDrive",
                              [] { return BuildFolder() + L"\\install e2e\\a route of more than 31 characters"; }}),
    [](const testing::TestParamInfo<RouteCase>& info) { return info.param.name; });

TEST_F(InstallerFlow, AcceptBoxSwitchesOnlyTheFirstPageButtons)
{
    InstallLeftovers leftovers(kDefaultRoute);
    InstallerSession session;
    HWND window = OpenInstaller(session);
    ASSERT_NE(window, nullptr) << "no installer window";
    auto enabled = [](bool on) {
        return [on](const msaa::Element& e) { return e.Enabled() == on; };
    };

    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_BtnCekAccept"));
    EXPECT_TRUE(WaitFor(window, L"ID_BtnCekAccept", [](const msaa::Element& e) { return e.Checked(); }));
    EXPECT_TRUE(WaitFor(window, L"ID_BtnQuickInstall", enabled(true)));
    EXPECT_TRUE(WaitFor(window, L"ID_UserInstall", enabled(true)));
    EXPECT_TRUE(ElementOf(window, L"ID_BtnQuick2").Enabled());

    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_BtnCekAccept"));
    EXPECT_TRUE(WaitFor(window, L"ID_BtnCekAccept", [](const msaa::Element& e) { return !e.Checked(); }));
    EXPECT_TRUE(WaitFor(window, L"ID_BtnQuickInstall", enabled(false)));
    EXPECT_TRUE(WaitFor(window, L"ID_UserInstall", enabled(false)));
    EXPECT_TRUE(ElementOf(window, L"ID_BtnQuick2").Enabled());

    // Closed any other way: nothing installed, no shortcut.
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(session.Process().WaitForExit(kStepWaitMs));
    EXPECT_EQ(session.SpyLines(), std::vector<std::wstring>{kStopCommand});
    EXPECT_FALSE(FileExists(InstallLeftovers::DesktopLink()));
    EXPECT_FALSE(FolderExists(leftovers.ProductFolder()));
}

namespace {

const wchar_t kNoticeTitle[] = L"提示框";

std::wstring CopyFailedText(const std::wstring& productFolder)
{
    return L"安装失败：无法复制文件到 " + productFolder +
           L"。请关闭正在运行的 Morvane，或选择其他安装位置后重试。";
}

// The installer's message box: over its window, the one text, one OK button.
void ExpectNotice(const MessageBoxSeen& notice, HWND window, const std::wstring& text)
{
    EXPECT_EQ(notice.owner, window) << "the message box is not the installer window's";
    EXPECT_EQ(notice.texts, std::vector<std::wstring>{text});
    ASSERT_EQ(notice.buttons.size(), 1u);
    EXPECT_EQ(GetDlgCtrlID(notice.buttons[0]), IDOK);
}

// Custom page, the route typed, its install button pressed.
void InstallToTypedRoute(HWND window, const std::wstring& route)
{
    ASSERT_TRUE(AcceptLicence(window));
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_UserInstall"));
    ASSERT_TRUE(WaitFor(window, L"ID_ElePage2", [](const msaa::Element& e) { return e.Visible(); }));
    ASSERT_TRUE(TypeRoute(window, route));
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_BtnQuick2"));
}

// Closes the installer and waits until anything it started has ended: a
// copy it started would then have logged its command line.
void CloseAndExpectNothingCopied(InstallerSession& session, HWND window)
{
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(session.Process().WaitForExit(kStepWaitMs)) << "the installer did not close";
    EXPECT_TRUE(WaitUntil([] { return ProcessIdsNamed(L"xcopy.exe").empty(); }, kStepWaitMs));
    EXPECT_EQ(session.SpyLines(), std::vector<std::wstring>{kStopCommand});
    EXPECT_FALSE(FileExists(session.Kit().Product() + L"\\InstallTime.txt")) << "the record was written";
    EXPECT_FALSE(FileExists(InstallLeftovers::DesktopLink()));
}

struct RefusalCase {
    const char* name;
    // The route, and the message it must bring; empty route when the case
    // cannot be made here (the reason in `unmet`).
    void (*prepare)(InstallerSession& session, std::wstring& route, std::wstring& text,
                    std::string& unmet);
    bool skipWhenUnmet;  // only in the run made for it
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

void ChineseUnderCodePage1252(InstallerSession&, std::wstring& route, std::wstring& text,
                              std::string& unmet)
{
    if (GetACP() != 1252) {
        unmet = "needs code page 1252 (the LC_ALL=C.UTF-8 run)";
        return;
    }
    route = L"C:\\\x8DEF\x5F84 1252";
    text = L"安装路径含有系统无法识别的字符，请选择其他安装位置。";
}

void DriveWithTooLittleSpace(InstallerSession& session, std::wstring& route, std::wstring& text,
                             std::string& unmet)
{
    wchar_t drive[8] = {};
    if (GetEnvironmentVariableW(L"KIT_SMALL_DRIVE", drive, 8) == 0) {
        unmet = "no small drive: scripts/run-tests.sh mounts one when run as root";
        return;
    }
    std::vector<ProductFile> files;
    ULARGE_INTEGER free = {};
    if (!ListProductFiles(session.Kit().Product(), files) ||
        !GetDiskFreeSpaceExW((std::wstring(drive) + L"\\").c_str(), &free, nullptr, nullptr)) {
        unmet = "the kit or the small drive cannot be read";
        return;
    }
    uint64_t needed = BytesNeededFor(TotalSize(files));
    if (free.QuadPart >= needed) {
        unmet = "the small drive has room for the kit";
        return;
    }
    route = std::wstring(drive) + L"\\Morvane";
    text = L"磁盘空间不足：安装需要 " + std::to_wstring(MegabytesUp(needed)) + L" MB，" +
           std::wstring(drive).substr(0, 1) + L" 盘仅剩 " + std::to_wstring(MegabytesDown(free.QuadPart)) +
           L" MB。";
}

// Wine reports every file's owner as the Unix user, so a folder the test
// makes is what a folder made by a user who is no administrator is on
// Windows.
void ProductFolderMadeByAUser(InstallerSession& session, std::wstring& route, std::wstring& text,
                              std::string&)
{
    route = session.Kit().Root() + L"\\user route";
    CreateFolders(route + L"\\Vemora");
    WriteFileBytes(route + L"\\Vemora\\planted.dll", "theirs");
    text = L"安装位置不安全：" + route + L"\\Vemora 不是由管理员创建的，请选择其他安装位置。";
}

class RefusedRoute : public testing::TestWithParam<RefusalCase> {
protected:
    static void SetUpTestSuite() { CoInitialize(nullptr); }
    static void TearDownTestSuite() { CoUninitialize(); }
};

}  // namespace

// Refused at the click, before anything is copied: the message over the
// window, the user still on the custom page, and no folder made anywhere.
TEST_P(RefusedRoute, IsToldAndNothingIsCopied)
{
    InstallerSession session;
    std::wstring route, text;
    std::string unmet;
    GetParam().prepare(session, route, text, unmet);
    if (!unmet.empty() && GetParam().skipWhenUnmet)
        GTEST_SKIP() << unmet;
    ASSERT_TRUE(unmet.empty()) << unmet;
    const std::wstring drive = route.substr(0, 2);
    const std::vector<std::wstring> driveBefore = FolderEntries(drive);
    HWND window = OpenInstaller(session);
    ASSERT_NE(window, nullptr) << "no installer window";

    InstallToTypedRoute(window, route);
    MessageBoxSeen notice;
    ASSERT_TRUE(WaitForMessageBox(session.Process().Id(), kNoticeTitle, kStepWaitMs, notice)) << "no message";
    ExpectNotice(notice, window, text);
    AnswerOk(notice);
    const msaa::WindowQuery noticeBox{session.Process().Id(), kNoticeTitle};
    EXPECT_TRUE(WaitUntil([&] { return msaa::FindTopWindow(noticeBox) == nullptr; }, kStepWaitMs));
    EXPECT_TRUE(ElementOf(window, L"ID_ElePage2").Visible());
    EXPECT_FALSE(ElementOf(window, L"ID_ElePage3").Visible());

    CloseAndExpectNothingCopied(session, window);
    EXPECT_EQ(FolderEntries(drive), driveBefore) << "something was written on " << ToUtf8(drive);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedRoute,
    testing::Values(RefusalCase{"ChineseUnderCodePage1252", ChineseUnderCodePage1252, true},
                    RefusalCase{"DriveWithTooLittleSpace", DriveWithTooLittleSpace, false},
                    RefusalCase{"ProductFolderMadeByAUser", ProductFolderMadeByAUser, false}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

namespace {

// Starts a program of the machine beneath Wine (ln, rm), which Wine runs as
// it runs its own. Its process handle does not tell when it has ended: the
// caller waits for what the program does.
void StartUnixProgram(const std::wstring& commandLine)
{
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    std::wstring line = commandLine;
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
}

std::wstring UnixPathOf(const std::wstring& path)
{
    using UnixFileName = char*(CDECL*)(const wchar_t*);
    auto unixFileName = reinterpret_cast<UnixFileName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    char* name = unixFileName != nullptr ? unixFileName(path.c_str()) : nullptr;
    if (name == nullptr)
        return std::wstring();
    std::wstring unixPath = FromUtf8(name);
    HeapFree(GetProcessHeap(), 0, name);
    return unixPath;
}

// A symbolic link of the machine beneath Wine, which Wine shows as a
// reparse point (its own link calls make nothing); removed at the end.
class UnixLink {
public:
    UnixLink(const std::wstring& link, const std::wstring& target) : m_link(link)
    {
        StartUnixProgram(L"Z:\\bin\\ln -s " + QuoteArgument(UnixPathOf(target)) + L" " +
                         QuoteArgument(UnixPathOf(link)));
        WaitUntil([this] { return Made(); }, kStepWaitMs);
    }
    ~UnixLink()
    {
        StartUnixProgram(L"Z:\\bin\\rm " + QuoteArgument(UnixPathOf(m_link)));
        WaitUntil([this] { return GetFileAttributesW(m_link.c_str()) == INVALID_FILE_ATTRIBUTES; }, kStepWaitMs);
    }
    UnixLink(const UnixLink&) = delete;
    UnixLink& operator=(const UnixLink&) = delete;

    bool Made() const
    {
        const DWORD attributes = GetFileAttributesW(m_link.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    }

private:
    std::wstring m_link;
};

}  // namespace

// A link in the product folder's place (a user may make one wherever users
// may make folders) is refused where the user is, and nothing reaches the
// folder it points to.
TEST_F(InstallerFlow, ProductFolderThatIsALinkIsRefused)
{
    InstallerSession session;
    const std::wstring route = session.Kit().Root() + L"\\link route";
    const std::wstring target = session.Kit().Root() + L"\\elsewhere";
    CreateFolders(route);
    CreateFolders(target);
    UnixLink link(route + L"\\Vemora", target);
    ASSERT_TRUE(link.Made()) << "no link in the product folder's place";
    HWND window = OpenInstaller(session);
    ASSERT_NE(window, nullptr) << "no installer window";

    InstallToTypedRoute(window, route);
    MessageBoxSeen notice;
    ASSERT_TRUE(WaitForMessageBox(session.Process().Id(), kNoticeTitle, kStepWaitMs, notice)) << "no message";
    ExpectNotice(notice, window,
                 L"安装位置不安全：" + route + L"\\Vemora 是一个链接（重解析点），不是真正的文件夹，请选择其他安装位置。");
    AnswerOk(notice);
    CloseAndExpectNothingCopied(session, window);
    EXPECT_TRUE(FolderEntries(target).empty()) << "something reached the link's target";
}

// The product runs from the route while the copy happens: the copy fails,
// which is told, and the first page comes back; nothing is made or started.
// The folder is the one the installer made: Wine reports the Unix user as
// the owner of every folder, so a folder there before would be refused, and
// so would this one at a second click. The retry is tested in process, where
// the owner Windows reports can be given.
TEST_F(InstallerFlow, RunningProductFailsTheCopyWhichIsTold)
{
    ScopedTempFolder routeFolder(L"install e2e running product");
    const std::wstring route = routeFolder.Path();
    InstallLeftovers leftovers(route);
    InstallerSession session;
    ScopedTempFolder control(L"install e2e copy release");
    session.AddEnvironment(L"KIT_XCOPY_RELEASE_FILE=" + (control / L"release"));
    const std::wstring installed = route + L"\\Vemora";
    HWND window = OpenInstaller(session);
    ASSERT_NE(window, nullptr) << "no installer window";
    // The product is started once the installer's own stop of it is over.
    ASSERT_TRUE(session.WaitForSpyLine(kStopCommand, kStepWaitMs));
    ASSERT_TRUE(WaitUntil([] { return ProcessIdsNamed(L"taskkill.exe").empty(); }, kStepWaitMs));

    InstallToTypedRoute(window, route);
    // The copy started into the folder the installer made, and waits.
    ASSERT_TRUE(session.WaitForSpyLine(CopyLine(session.Kit().Root(), route), kStepWaitMs));
    ASSERT_TRUE(FolderExists(installed));
    ASSERT_TRUE(CopyFileTo(session.Kit().Product() + L"\\Morvane.exe", installed + L"\\Morvane.exe"));
    ChildProcess product;
    ASSERT_TRUE(product.Start(installed + L"\\Morvane.exe", L""));
    ASSERT_TRUE(WaitUntil([&] { return !msaa::VisibleWindows(product.Id()).empty(); }, kStepWaitMs));
    ASSERT_TRUE(WriteFileBytes(control / L"release", ""));

    MessageBoxSeen notice;
    ASSERT_TRUE(WaitForMessageBox(session.Process().Id(), kNoticeTitle, kStepWaitMs, notice)) << "no message";
    EXPECT_FALSE(ElementOf(window, L"ID_BtnTryRightnow").Visible());
    ExpectNotice(notice, window, CopyFailedText(installed));
    AnswerOk(notice);

    ASSERT_TRUE(WaitFor(window, L"ID_EleFirstPage", [](const msaa::Element& e) { return e.Visible(); }));
    EXPECT_FALSE(ElementOf(window, L"ID_ElePage3").Visible());
    EXPECT_TRUE(ElementOf(window, L"ID_BtnCekAccept").Checked());
    EXPECT_TRUE(ElementOf(window, L"ID_BtnQuickInstall").Enabled());
    EXPECT_FALSE(ElementOf(window, L"ID_BtnTryRightnow").Visible());
    EXPECT_FALSE(FileExists(InstallLeftovers::DesktopLink()));
    EXPECT_EQ(LogLines(installed + L"\\Morvane.log"), std::vector<std::wstring>{L"version=1.0.0 args="})
        << "the product was started again";
    EXPECT_EQ(session.SpyLines(),
              (std::vector<std::wstring>{kStopCommand, CopyLine(session.Kit().Root(), route)}));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(session.Process().WaitForExit(kStepWaitMs)) << "the installer did not close";
}

namespace {

// Folders where the desktop and Start-menu shortcut files belong, so that
// neither can be saved; removed at the end.
class BlockedShortcuts {
public:
    BlockedShortcuts()
    {
        for (const std::wstring& link : Links())
            CreateFolders(link);
    }
    ~BlockedShortcuts()
    {
        for (const std::wstring& link : Links())
            RemoveTree(link);
    }
    BlockedShortcuts(const BlockedShortcuts&) = delete;
    BlockedShortcuts& operator=(const BlockedShortcuts&) = delete;

private:
    static std::vector<std::wstring> Links()
    {
        return {InstallLeftovers::DesktopLink(), InstallLeftovers::StartMenuLink()};
    }
};

}  // namespace

// Neither shortcut can be saved: the install finishes all the same, the
// Start-menu failure is in install.log beside the product, and the last
// button starts the product by its own path with "-a a".
TEST_F(InstallerFlow, ShortcutsThatCannotBeSavedDoNotStopTheInstall)
{
    InstallLeftovers leftovers(kDefaultRoute);
    BlockedShortcuts blocked;
    InstallerSession session;
    HWND window = OpenInstaller(session);
    ASSERT_NE(window, nullptr) << "no installer window";
    ASSERT_TRUE(AcceptLicence(window));
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_BtnQuickInstall"));
    ASSERT_TRUE(WaitFor(window, L"ID_BtnTryRightnow", [](const msaa::Element& e) { return e.Visible(); },
                        kFinishTimeoutMs));

    const std::wstring installed = std::wstring(kDefaultRoute) + L"\\Vemora";
    const std::vector<std::wstring> lines = LogLines(installed + L"\\install.log");
    ASSERT_EQ(lines.size(), 1u) << ToUtf8(lines.empty() ? L"" : lines[0]);
    const std::wregex line(L"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\t创建开始菜单快捷方式\\t错误 0x[0-9A-F]{8}：.*");
    EXPECT_TRUE(std::regex_match(lines[0], line)) << ToUtf8(lines[0]);

    ASSERT_TRUE(msaa::ClickThatEnds(window, L"ID_BtnTryRightnow"));
    EXPECT_TRUE(session.Process().WaitForExit(kStepWaitMs)) << "the installer did not close";
    std::vector<std::wstring> expected = {L"version=1.0.0 args=-a a"};
    EXPECT_TRUE(WaitUntil([&] { return LogLines(installed + L"\\Morvane.log") == expected; }, kStepWaitMs))
        << "the product did not log its start with -a a";
    EXPECT_TRUE(FolderExists(InstallLeftovers::DesktopLink()));
}

// A copy slower than the count (held until the test lets it go): 99 % while
// it runs, and the start button only once the whole product is there.
TEST_F(InstallerFlow, SlowCopyHoldsAt99UntilItEnds)
{
    InstallLeftovers leftovers(kDefaultRoute);
    InstallerSession session;
    const std::wstring release = session.SpyLog() + L".release";
    session.AddEnvironment(L"KIT_XCOPY_RELEASE_FILE=" + release);
    HWND window = OpenInstaller(session);
    ASSERT_NE(window, nullptr) << "no installer window";
    ASSERT_TRUE(AcceptLicence(window));
    ASSERT_TRUE(msaa::DoDefaultAction(window, L"ID_BtnQuickInstall"));

    ASSERT_TRUE(WaitFor(window, L"ID_TextPercent", [](const msaa::Element& e) { return e.name == L"99%"; },
                        kStepWaitMs));
    EXPECT_FALSE(ProcessIdsNamed(L"xcopy.exe").empty()) << "the copy ended before 99 % was seen";
    EXPECT_FALSE(ElementOf(window, L"ID_BtnTryRightnow").Visible());
    ASSERT_TRUE(WriteFileBytes(release, ""));

    ASSERT_TRUE(WaitFor(window, L"ID_BtnTryRightnow", [](const msaa::Element& e) { return e.Visible(); },
                        kStepWaitMs));
    const std::wstring installed = std::wstring(kDefaultRoute) + L"\\Vemora";
    EXPECT_TRUE(ProductCopiedWhole(session.Kit().Product(), installed)) << "finished before the copy";
    EXPECT_EQ(ElementOf(window, L"ID_TextPercent").name, L"100%");
    FinishAndExpectProductStarted(session, window, kDefaultRoute);
}
