// The installer's flow with a view that keeps what it is asked to show, in
// a kit folder and an install route of its own: the route's refusals, the
// count held at 99 % while the real copy runs, what a failed copy shows, a
// cut-off update in the route, registration. The commands it starts are
// real (the test prefix's spy tools record them).
#include "install_flow.h"

#include "copy_verification.h"
#include "folder_security_fake.h"
#include "install_location.h"
#include "install_log.h"

#include "child_process.h"
#include "kit_fixture.h"
#include "step_wait.h"
#include "test_files.h"

#include "common/registry_calls.h"
#include "common/scoped_handle.h"
#include "common/text_conversion.h"
#include "update/replace_journal.h"
#include "update/updater_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

class RecordingView : public InstallView {
public:
    std::wstring route;  // the box, as the user left it
    std::optional<std::wstring> picked;  // what the folder dialog gives
    int page = 1;
    std::wstring percent = L"0%";
    std::wstring freeSpace;
    std::wstring driveLabel;
    bool ticking = false;
    bool startButton = false;
    bool closed = false;
    std::vector<std::wstring> notices;

    std::wstring ReadRoute() override { return route; }
    void ShowRoute(const std::wstring& text) override { route = text; }
    void ShowFreeSpace(const std::wstring& text) override { freeSpace = text; }
    void ShowDriveLabel(const std::wstring& text) override { driveLabel = text; }
    void ShowPage(int shown) override { page = shown; }
    void ShowPercent(const std::wstring& text) override { percent = text; }
    void ShowStartButton() override { startButton = true; }
    void StartTicks() override { ticking = true; }
    void StopTicks() override { ticking = false; }
    // Told while the count still ran: the box's own loop would tick on.
    void Notice(const std::wstring& text) override { notices.push_back(text + (ticking ? L" (ticking)" : L"")); }
    std::optional<std::wstring> PickFolder() override { return picked; }
    void Close() override { closed = true; }
};

// None runs now, and none logged its start: a copy logs before it ends.
bool NoCopyStarted(const std::wstring& spyLog)
{
    if (!ProcessIdsNamed(L"xcopy.exe").empty())
        return false;
    for (const auto& line : LogLines(spyLog)) {
        if (line.compare(0, 6, L"xcopy|") == 0)
            return false;
    }
    return true;
}

// A kit (a product folder and a setup script) and a route of the test's
// own; the system tools' spy log is on.
class InstallFlowTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LayOutSmallKit(m_kit.Path()));
        SetEnvironmentVariableW(L"KIT_SPY_LOG", SpyLog().c_str());
        m_view.route = m_route.Path();
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(L"KIT_SPY_LOG", nullptr);
        SetEnvironmentVariableW(L"KIT_XCOPY_RELEASE_FILE", nullptr);
        // A copy still running would hold the folders below; one held back
        // is let go.
        WriteFileBytes(Release(), "");
        WaitUntil([] { return ProcessIdsNamed(L"xcopy.exe").empty(); }, kStepWaitMs);
    }

    std::wstring SpyLog() const { return m_logs / L"spy.log"; }
    std::wstring Release() const { return m_logs / L"release"; }
    std::wstring Installed() const { return m_route / L"Vemora"; }
    std::wstring Record() const { return m_kit / L"Vemora\\InstallTime.txt"; }

    void TickTo99()
    {
        for (int k = 1; k <= 99; ++k)
            m_flow.Tick();
        ASSERT_EQ(m_view.percent, L"99%");
    }

    // Ticks until the count moves on from 99 % (the job has ended) or the
    // first page is back; every tick before shows nothing new.
    void TickUntilTheJobEnds()
    {
        bool movedOn = WaitUntil([&] {
            m_flow.Tick();
            return m_view.percent != L"99%" || m_view.page != 3;
        }, kStepWaitMs, 50);
        ASSERT_TRUE(movedOn) << "still 99 % after the copy's wait";
    }

    ScopedTempFolder m_kit{L"install kit"};
    ScopedTempFolder m_logs{L"install-flow-logs"};
    ScopedTempFolder m_route{L"install flow route"};
    RecordingView m_view;
    InstallFlow m_flow{Ansi(m_kit.Path()), m_view};
};

TEST_F(InstallFlowTest, CountsToOneHundredThenOffersTheStartButtonAndStartsOverAt1)
{
    m_flow.StartInstallJob();
    EXPECT_EQ(m_view.page, 3);
    EXPECT_TRUE(m_view.ticking);
    m_flow.Tick();
    EXPECT_EQ(m_view.percent, L"1%");
    m_flow.Tick();
    EXPECT_EQ(m_view.percent, L"2%");
    for (int k = 3; k <= 99; ++k)
        m_flow.Tick();
    EXPECT_EQ(m_view.percent, L"99%");
    TickUntilTheJobEnds();
    EXPECT_EQ(m_view.percent, L"100%");
    EXPECT_FALSE(m_view.startButton);
    EXPECT_TRUE(m_view.notices.empty());
    EXPECT_TRUE(ProductCopiedWhole(m_kit / L"Vemora", Installed()));

    m_flow.Tick();  // the tick after 100 ends the counting
    EXPECT_TRUE(m_view.startButton);
    EXPECT_FALSE(m_view.ticking);
    EXPECT_EQ(m_view.percent, L"100%");
    m_flow.Tick();
    EXPECT_EQ(m_view.percent, L"1%");
}

TEST_F(InstallFlowTest, ASecondInstallClickGoesOnCountingFromWhereItWas)
{
    // The folder the first click made, as Windows reports it (Wine: the Unix user).
    ScopedFolderReplies administrators({L"BA"});
    m_flow.StartInstallJob();
    for (int k = 1; k <= 3; ++k)
        m_flow.Tick();
    m_flow.StartInstallJob();
    m_flow.Tick();
    EXPECT_EQ(m_view.percent, L"4%");
}

// The copy is held back until the test lets it go: until then every tick
// stays at 99 %; once it has ended, 100 %.
TEST_F(InstallFlowTest, HoldsAt99UntilTheCopyHasEnded)
{
    SetEnvironmentVariableW(L"KIT_XCOPY_RELEASE_FILE", Release().c_str());
    m_flow.StartInstallJob();
    TickTo99();
    ASSERT_TRUE(WaitUntil([&] { return !ProcessIdsNamed(L"xcopy.exe").empty(); }, kStepWaitMs))
        << "the copy did not start";
    for (int k = 0; k < 50; ++k)
        m_flow.Tick();
    EXPECT_EQ(m_view.percent, L"99%");
    EXPECT_EQ(m_view.page, 3);
    EXPECT_TRUE(m_view.notices.empty());
    EXPECT_FALSE(ProcessIdsNamed(L"xcopy.exe").empty()) << "the copy was not held back";

    ASSERT_TRUE(WriteFileBytes(Release(), ""));
    TickUntilTheJobEnds();
    EXPECT_EQ(m_view.percent, L"100%");
    EXPECT_EQ(FilesBelow(Installed()), FilesBelow(m_kit / L"Vemora"));
}

TEST_F(InstallFlowTest, CopiesTheWholeRouteFromTheBox)
{
    // Longer than 31 characters, with blanks.
    ScopedTempFolder target(L"install route with blanks and more than 31 characters");
    m_view.route = target.Path();
    m_flow.StartInstallJob();
    const std::wstring expected = L"xcopy|Xcopy \"" + m_kit.Path() + L"\\Vemora\"  \"" + target.Path() +
                                  L"\\Vemora\"  /e /i /h /y";
    EXPECT_TRUE(WaitUntil([&] {
        auto lines = LogLines(SpyLog());
        return std::find(lines.begin(), lines.end(), expected) != lines.end();
    }, kStepWaitMs)) << testing::PrintToString(ToUtf8(expected));
    WaitUntil([] { return ProcessIdsNamed(L"xcopy.exe").empty(); }, kStepWaitMs);
}

// An update cut off in the folder the user installs over (its old
// Morvane.exe moved aside, the new one only unpacked): the installer undoes
// it before its copy, so the installed product is the kit's, whole, and no
// later start of a program takes the install back.
TEST_F(InstallFlowTest, AnUpdateCutOffInTheRouteIsUndoneBeforeTheCopy)
{
    ScopedFolderReplies administrators({L"BA"});  // an earlier installation's folder
    CreateFolders(Installed() + L"\\update.backup");
    CreateFolders(Installed() + L"\\skin");
    ASSERT_TRUE(WriteFileBytes(Installed() + L"\\update.backup\\Morvane.exe", "old version"));
    ASSERT_TRUE(WriteFileBytes(Installed() + L"\\skin\\Morvane.exe", "new version"));
    ASSERT_TRUE(WriteFileBytes(Installed() + L"\\mine.txt", "the user's"));
    ReplaceJournal journal;
    journal.backup = L"update.backup";
    journal.staging = L"skin";
    journal.moved = {L"Morvane.exe"};
    ASSERT_TRUE(WriteJournal(Installed(), journal));

    m_flow.StartInstallJob();
    TickTo99();
    TickUntilTheJobEnds();
    EXPECT_EQ(m_view.percent, L"100%");
    EXPECT_TRUE(m_view.notices.empty());
    EXPECT_EQ(ReadFileBytes(Installed() + L"\\Morvane.exe"), std::string(5000, 'm'));
    EXPECT_EQ(ReadFileBytes(Installed() + L"\\mine.txt"), "the user's");
    for (const wchar_t* leftover : {L"update.journal", L"update.backup", L"skin"})
        EXPECT_EQ(GetFileAttributesW((Installed() + L"\\" + leftover).c_str()), INVALID_FILE_ATTRIBUTES)
            << ToUtf8(leftover);
    EXPECT_EQ(RecoverProductFolder(Installed(), L""), Recovery::NothingPending);
    EXPECT_EQ(ReadFileBytes(Installed() + L"\\Morvane.exe"), std::string(5000, 'm'));
}

// A cut-off update the install's start cannot undo: its journal torn, or
// the file it must put back held open (as a virus scanner holds one,
// letting others write but not replace it). The whole copy takes its
// place: no later start rolls the old files back over the install, nor
// keeps telling the user to reinstall.
enum class Undoable { TornJournal, FileHeldOpen };

class InstallOverACutOffUpdate : public InstallFlowTest, public testing::WithParamInterface<Undoable> {};

TEST_P(InstallOverACutOffUpdate, TheWholeCopyTakesItsPlace)
{
    ScopedFolderReplies administrators({L"BA"});  // an earlier installation's folder
    const bool torn = GetParam() == Undoable::TornJournal;
    const std::wstring product = Installed() + L"\\Morvane.exe";
    CreateFolders(Installed() + L"\\update.backup");
    ASSERT_TRUE(WriteFileBytes(Installed() + L"\\update.backup\\Morvane.exe", "old version"));
    ASSERT_TRUE(WriteFileBytes(product, "new version"));
    ReplaceJournal journal;
    journal.backup = L"update.backup";
    journal.staging = L"skin";
    journal.moved = {L"Morvane.exe"};
    ASSERT_TRUE(torn ? WriteFileBytes(JournalPath(Installed()), "backup update.b")
                     : WriteJournal(Installed(), journal));
    {
        ScopedHandle scanner(torn ? nullptr
                                  : CreateFileW(product.c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                                OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(torn || scanner);
        ASSERT_EQ(RecoverProductFolder(Installed(), L""), Recovery::Incomplete);
        m_flow.StartInstallJob();
        TickTo99();
        TickUntilTheJobEnds();
        EXPECT_EQ(m_view.percent, L"100%");
        EXPECT_TRUE(m_view.notices.empty());
    }
    EXPECT_EQ(RecoverProductFolder(Installed(), L""), Recovery::NothingPending);
    EXPECT_EQ(ReadFileBytes(product), std::string(5000, 'm'));
    for (const wchar_t* leftover : {L"update.journal", L"update.backup"})
        EXPECT_EQ(GetFileAttributesW((Installed() + L"\\" + leftover).c_str()), INVALID_FILE_ATTRIBUTES)
            << ToUtf8(leftover);
    const std::string log = ReadFileBytes(Installed() + L"\\update.log");
    EXPECT_NE(log.find(" recovery superseded: "), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Undoable, InstallOverACutOffUpdate,
                         testing::Values(Undoable::TornJournal, Undoable::FileHeldOpen),
                         [](const testing::TestParamInfo<Undoable>& info) {
                             return info.param == Undoable::TornJournal ? "TornJournal" : "FileHeldOpen";
                         });

// A copy that cannot replace the product (its file kept open, as a running
// program's is): the notice names the folder and comes after the count has
// stopped, the first page comes back with the count at the layout's 0 %,
// and what the route held stays.
TEST_F(InstallFlowTest, AFailedCopyTellsAndGoesBackToTheFirstPage)
{
    ScopedFolderReplies administrators({L"BA"});  // an earlier installation's folder
    const std::wstring earlier = Installed() + L"\\Morvane.exe";
    CreateFolders(Installed());
    ASSERT_TRUE(WriteFileBytes(earlier, "earlier version"));
    ScopedHandle inUse(CreateFileW(earlier.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(inUse);
    m_flow.StartInstallJob();
    TickTo99();
    TickUntilTheJobEnds();
    EXPECT_EQ(m_view.notices, std::vector<std::wstring>{L"安装失败：无法复制文件到 " + Installed() +
                                                         L"。请关闭正在运行的 Morvane，或选择其他安装位置后重试。"});
    EXPECT_EQ(m_view.page, 1);
    EXPECT_EQ(m_view.percent, L"0%");
    EXPECT_FALSE(m_view.ticking);
    inUse.Reset();
    EXPECT_EQ(ReadFileBytes(earlier), "earlier version");

    // The next click starts over from 1 %.
    m_flow.StartInstallJob();
    m_flow.Tick();
    EXPECT_EQ(m_view.percent, L"1%");
}

// Without administrator rights the uninstall entry cannot be written: the
// install still finishes, and install.log beside the product says why.
namespace {

LSTATUS WINAPI CreateKeyDenied(HKEY, LPCWSTR, DWORD, LPWSTR, DWORD, REGSAM, const LPSECURITY_ATTRIBUTES, PHKEY,
                               LPDWORD)
{
    return ERROR_ACCESS_DENIED;
}

class ScopedRegistryDenial {
public:
    ScopedRegistryDenial()
    {
        RegistryCalls denied = Registry().Platform();
        denied.RegCreateKeyExW = CreateKeyDenied;
        m_previous = Registry().Replace(denied);
    }
    ~ScopedRegistryDenial() { Registry().Replace(m_previous); }
    ScopedRegistryDenial(const ScopedRegistryDenial&) = delete;
    ScopedRegistryDenial& operator=(const ScopedRegistryDenial&) = delete;

private:
    RegistryCalls m_previous = {};
};

}  // namespace

TEST_F(InstallFlowTest, AFailedUninstallEntryStillFinishesAndIsLogged)
{
    ScopedRegistryDenial denial;
    m_flow.StartInstallJob();
    TickTo99();
    TickUntilTheJobEnds();
    EXPECT_EQ(m_view.percent, L"100%");
    m_flow.Tick();
    EXPECT_TRUE(m_view.startButton);
    EXPECT_TRUE(m_view.notices.empty());
    EXPECT_TRUE(ProductCopiedWhole(m_kit / L"Vemora", Installed()));

    const std::vector<std::wstring> lines = LogLines(Installed() + L"\\install.log");
    ASSERT_EQ(lines.size(), 1u);
    std::wsmatch parts;
    ASSERT_TRUE(std::regex_match(lines[0], parts, std::wregex(L"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\t(.*)")))
        << ToUtf8(lines[0]);
    EXPECT_EQ(parts[1].str(), L"写入卸载项\t" + FailureReason(ERROR_ACCESS_DENIED)) << ToUtf8(lines[0]);
}

// Refused before anything is copied: told, and the user stays where the
// click was, with no copy, no record and no count.
struct RefusalCase {
    const char* name;
    const wchar_t* routeTail;  // below the test's route; null: the route itself
    bool fileInItsPlace;       // a file named Vemora where the folder belongs
    bool plantedInside;        // a file of someone else's in the product folder
    FolderReplies replies;
    std::wstring (*text)(const std::wstring& productFolder);
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RouteRefused : public InstallFlowTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RouteRefused, IsToldAndNothingIsCopied)
{
    const RefusalCase& c = GetParam();
    if (c.routeTail != nullptr)
        m_view.route = m_route / c.routeTail;
    const std::wstring planted = c.fileInItsPlace ? Installed() : Installed() + L"\\planted.dll";
    if (c.fileInItsPlace || c.plantedInside) {
        CreateFolders(m_route.Path());
        if (c.plantedInside)
            CreateFolders(Installed());
        ASSERT_TRUE(WriteFileBytes(planted, "theirs"));
    }
    m_view.page = 2;
    ScopedFolderReplies replies(c.replies);
    m_flow.StartInstallJob();
    EXPECT_EQ(m_view.notices, std::vector<std::wstring>{c.text(m_view.route + L"\\Vemora")});
    EXPECT_EQ(m_view.page, 2);
    EXPECT_FALSE(m_view.ticking);
    EXPECT_FALSE(FileExists(Record())) << "the record was written";
    EXPECT_TRUE(NoCopyStarted(SpyLog()));
    if (c.fileInItsPlace || c.plantedInside) {
        EXPECT_EQ(ReadFileBytes(planted), "theirs");
    } else {
        EXPECT_TRUE(FolderEntries(m_route.Path()).empty());
    }
    if (c.plantedInside) {
        EXPECT_EQ(FolderEntries(Installed()), std::vector<std::wstring>{L"planted.dll"});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Routes, RouteRefused,
    testing::Values(
        // U+10348 is in no ANSI code page.
        RefusalCase{"OutsideTheCodePage", L"a\xD800\xDF48z", false, false, {},
                    [](const std::wstring&) { return std::wstring(L"安装路径含有系统无法识别的字符，请选择其他安装位置。"); }},
        RefusalCase{"OwnedByAUser", nullptr, false, true, {L"S-1-5-21-1004336348-1177238915-682003330-1001"},
                    [](const std::wstring& f) {
                        return L"安装位置不安全：" + f + L" 不是由管理员创建的，请选择其他安装位置。";
                    }},
        RefusalCase{"JunctionOwnedByAdministrators", nullptr, false, true, {L"BA", FILE_ATTRIBUTE_REPARSE_POINT},
                    [](const std::wstring& f) {
                        return L"安装位置不安全：" + f +
                               L" 是一个链接（重解析点），不是真正的文件夹，请选择其他安装位置。";
                    }},
        RefusalCase{"FileInItsPlace", nullptr, true, false, {L"BA"},
                    [](const std::wstring& f) {
                        return L"安装位置不可用：" + f + L" 是一个文件，不是文件夹，请选择其他安装位置。";
                    }}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

TEST_F(InstallFlowTest, TheDriveLabelsFollowTheRoute)
{
    m_flow.Start();
    EXPECT_EQ(m_view.freeSpace, FormatFreeSpace(L"C:"));
    EXPECT_EQ(m_view.driveLabel, L"");  // the layout's until the route changes
    m_flow.RouteTyped(L"E:\\Programs");
    EXPECT_EQ(m_view.driveLabel, L"E盘可用空间：");
    EXPECT_EQ(m_view.freeSpace, FormatFreeSpace(L"E:"));
    m_flow.RouteTyped(L"");
    EXPECT_EQ(m_view.driveLabel, L"盘可用空间：");
    EXPECT_EQ(m_view.freeSpace, L"0G");
}

TEST_F(InstallFlowTest, APickedFolderBecomesTheRouteAndACancelledDialogChangesNothing)
{
    m_view.route = L"D:\\mine";
    EXPECT_FALSE(m_flow.PickRoute());  // cancelled
    EXPECT_EQ(m_view.route, L"D:\\mine");
    EXPECT_EQ(m_view.driveLabel, L"");

    m_view.picked = m_route.Path();
    EXPECT_TRUE(m_flow.PickRoute());
    EXPECT_EQ(m_view.route, m_route.Path());
    EXPECT_EQ(m_view.driveLabel, DriveLetterOf(DrivePartOf(m_route.Path())) + L"盘可用空间：");

    // An item without a folder: the labels follow the empty path, the box
    // gets the default route.
    m_view.picked = L"";
    EXPECT_TRUE(m_flow.PickRoute());
    EXPECT_EQ(m_view.route, kDefaultRoute);
    EXPECT_EQ(m_view.driveLabel, L"盘可用空间：");
    EXPECT_EQ(m_view.freeSpace, L"0G");
}

}  // namespace
