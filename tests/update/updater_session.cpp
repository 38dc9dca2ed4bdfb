#include "updater_session.h"

#include "msaa_client.h"

#include <gtest/gtest.h>

namespace {

// What the update itself stages or logs, the lock a running updater holds,
// and the configuration the test writes.
bool IsStagingPath(const std::wstring& relative)
{
    return relative == L"update.zip" || relative.compare(0, 5, L"skin\\") == 0 ||
           relative == L"update.lock" || relative == L"tallmere.cnf" || relative == L"update.log";
}

}  // namespace

UpdaterSession::UpdaterSession() : m_logs(L"updater-logs")
{
    StopProcessesNamed(L"Morvane.exe");
    EXPECT_TRUE(CopyFileTo(BinFile(L"record_command.exe"), InProduct(L"record_command.exe")));
    // The kit's own update.exe takes only packages signed with the build's
    // key; the packages these tests make in process are not signed.
    EXPECT_TRUE(UseUpdater(BinFile(L"update_unsigned.exe")));
}

UpdaterSession::~UpdaterSession()
{
    m_updater.Kill();
    StopProcessesNamed(L"Morvane.exe");
    StopProcessesNamed(L"xcopy.exe");
}

void UpdaterSession::WriteConfig(const std::string& downloadPath)
{
    ASSERT_TRUE(WriteFileBytes(InProduct(L"tallmere.cnf"), "download_path " + downloadPath + "\r\n"));
}

void UpdaterSession::RemoveConfig()
{
    DeleteFileW(InProduct(L"tallmere.cnf").c_str());
}

bool UpdaterSession::UseUpdater(const std::wstring& image)
{
    return CopyFileTo(image, InProduct(L"update.exe"));
}

bool UpdaterSession::Start()
{
    ChildProcess::Options options;
    options.environment = {L"KIT_SPY_LOG=" + (m_logs / L"spy.log"),
                           L"KIT_RECORD_FILE=" + (m_logs / L"delskin.log")};
    options.workingFolder = Product();  // as the file manager starts it
    if (!m_updater.Start(InProduct(L"update.exe"), L"", options))
        return false;
    m_window = msaa::WaitForTopWindow({m_updater.Id(), L"更新程序"}, kStepWaitMs);
    return m_window != nullptr;
}

std::vector<std::wstring> UpdaterSession::ProductState() const
{
    return FolderState(Product(), IsStagingPath);
}

std::vector<std::wstring> UpdaterSession::DelskinRuns() const
{
    // "<show>|"<product>\record_command.exe" <%0 of delskin.bat>"
    const std::wstring recorder = L"\"" + InProduct(L"record_command.exe") + L"\" ";
    std::vector<std::wstring> runs;
    for (const std::wstring& line : LogLines(m_logs / L"delskin.log")) {
        size_t at = line.find(recorder);
        runs.push_back(at == std::wstring::npos ? line : line.substr(at + recorder.size()));
    }
    return runs;
}
