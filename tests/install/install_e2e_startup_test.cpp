// The installer's start-up, the real install.exe under Wine: the running
// product is stopped first and Windows XP is refused with a message. (A kit
// without its layout: missing_parts_e2e_test.)
#include "installer_session.h"
#include "msaa_client.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// This is the only line the spy may log. The stop must force-end Morvane.exe and its child
// processes (/f /t).
const wchar_t kStopCommand[] = L"taskkill|taskkill /f /t /im Morvane.exe";
// The refusal box's title and one of its texts are matched exactly against the box the installer
// shows.
const wchar_t kRefusalTitle[] = L"提示框";
const wchar_t kRefusalText[] = L"非常抱歉，当前版本不支持Windows XP系统！请使用win7及以上系统";
// This is the installer's main window title. If a window with it appears at any moment after the
// refusal, the XP test fails.
const wchar_t kInstallerTitle[] = L"安装程序";

// Makes Wine report Windows XP to install.exe alone, for one scope.
class ScopedWindowsXPForInstaller {
public:
    // The key is opened or created under HKCU, and it is noted whether it was created. That way
    // the destructor deletes the key only when this scope made it.
    ScopedWindowsXPForInstaller()
    {
        DWORD disposition = 0;
        LONG created = RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                       nullptr, &m_key, &disposition);
        EXPECT_EQ(created, ERROR_SUCCESS);
        m_createdKey = disposition == REG_CREATED_NEW_KEY;
        // sizeof counts the terminating NUL, so the REG_SZ data is 6 wide characters, or 12 bytes.
        static const wchar_t kVersion[] = L"winxp";
        EXPECT_EQ(RegSetValueExW(m_key, L"Version", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(kVersion), sizeof kVersion),
                  ERROR_SUCCESS);
    }
    ~ScopedWindowsXPForInstaller()
    {
        RegDeleteValueW(m_key, L"Version");
        RegCloseKey(m_key);
        if (m_createdKey)
            RegDeleteKeyW(HKEY_CURRENT_USER, kKey);
    }
    ScopedWindowsXPForInstaller(const ScopedWindowsXPForInstaller&) = delete;
    ScopedWindowsXPForInstaller& operator=(const ScopedWindowsXPForInstaller&) = delete;

private:
    static constexpr const wchar_t* kKey = L"Software\\Wine\\AppDefaults\\install.exe";
    HKEY m_key = nullptr;
    bool m_createdKey = false;
};

// A stand-in product from the kit, running as a user would have left it.
bool StartProduct(InstallerSession& session, ChildProcess& product)
{
    if (!product.Start(session.Kit().Product() + L"\\Morvane.exe", L""))
        return false;
    return WaitUntil([&] { return !msaa::VisibleWindows(product.Id()).empty(); }, kStepWaitMs);
}

}  // namespace

TEST(InstallerStartup, OnWindowsXPRefusesWithTheMessageAndShowsNoWindow)
{
    InstallerSession session;
    ChildProcess product;
    ASSERT_TRUE(StartProduct(session, product));
    // The XP setting is written after the product has started and before the installer starts, so
    // the installer reads it at launch.
    ScopedWindowsXPForInstaller xp;
    ASSERT_TRUE(session.Start());
    DWORD installer = session.Process().Id();

    MessageBoxSeen box;
    ASSERT_TRUE(WaitForMessageBox(installer, kRefusalTitle, kStepWaitMs, box));
    // Stopped before the refusal, on XP too: the line arrives while the box is up.
    EXPECT_TRUE(session.WaitForSpyLine(kStopCommand, kStepWaitMs));
    EXPECT_TRUE(product.WaitForExit(kStepWaitMs)) << "the running product was not stopped";

    EXPECT_NE(std::find(box.texts.begin(), box.texts.end(), kRefusalText), box.texts.end());
    // The refusal must offer a single OK button and show no icon.
    ASSERT_EQ(box.buttons.size(), 1u);
    EXPECT_EQ(GetDlgCtrlID(box.buttons[0]), IDOK);
    EXPECT_EQ(box.icons, 0);

    AnswerOk(box);
    bool windowShown = false;
    // Each poll records whether the main window has ever appeared, not just whether it is there at
    // the end. A window shown briefly before exit therefore still fails the test.
    bool ended = WaitUntil([&] {
        windowShown = windowShown || msaa::FindTopWindow({installer, kInstallerTitle}) != nullptr;
        return !session.Process().IsRunning();
    }, kStepWaitMs);
    EXPECT_TRUE(ended) << "the installer kept running after the refusal";
    EXPECT_FALSE(windowShown);
    // The stop command must have been logged once, with nothing else from the spy.
    EXPECT_EQ(session.SpyLines(), std::vector<std::wstring>{kStopCommand});
}

TEST(InstallerStartup, OnWindows7ShowsTheWindowAfterStoppingTheProduct)
{
    InstallerSession session;
    ChildProcess product;
    ASSERT_TRUE(StartProduct(session, product));
    ASSERT_TRUE(session.Start());
    double seconds = 0;
    HWND window = session.WaitForWindow(kStepWaitMs, seconds);
    ASSERT_NE(window, nullptr) << "no installer window";
    // On the default version the refusal box must not appear alongside the main window.
    EXPECT_EQ(msaa::FindTopWindow({session.Process().Id(), kRefusalTitle}), nullptr);
    EXPECT_TRUE(session.WaitForSpyLine(kStopCommand, kStepWaitMs));
    EXPECT_TRUE(product.WaitForExit(kStepWaitMs)) << "the running product was not stopped";
}
