/*
 * Builds the copy and setup command lines and starts each as a process, keeping both handles so
 * the flow can poll them. Ended and CopySucceeded only read those handles, so they mean something
 * only after Start.
 */
#include "install_job.h"

#include "common/command_runner.h"

#include <initializer_list>

namespace {

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

}  // namespace

std::string BuildCopyCommand(const std::string& programFolder, const std::string& route)
{
    std::string source = programFolder + "\\" + "Vemora";
    std::string destination = route + "\\" + "Vemora";
    return "Xcopy " + Quoted(source) + "  " + Quoted(destination) + "  " + "/e /i /h /y";
}

std::string BuildSetupCommand(const std::string& programFolder)
{
    return Quoted(programFolder + "/" + "Install" + "/" + "setup.bat");
}

void InstallJob::Start(const std::string& programFolder, const std::string& route)
{
    // The copy is started first, then the setup script; Ended later polls both handles.
    m_hCopyProcess = StartCommand(BuildCopyCommand(programFolder, route), L"xcopy.exe");
    m_hSetupProcess = StartCommand(BuildSetupCommand(programFolder));
}

bool InstallJob::Ended() const
{
    for (const ScopedHandle* process : {&m_hCopyProcess, &m_hSetupProcess}) {
        // A zero timeout only polls: WAIT_TIMEOUT means still running, and any other result, a
        // failed wait included, counts as ended.
        if (*process && WaitForSingleObject(process->Get(), 0) == WAIT_TIMEOUT)
            return false;
    }
    return true;
}

bool InstallJob::CopySucceeded() const
{
    // While Xcopy runs its exit code reads STILL_ACTIVE, so a copy not yet ended never passes the
    // test for 0.
    DWORD exitCode = STILL_ACTIVE;
    return m_hCopyProcess && GetExitCodeProcess(m_hCopyProcess.Get(), &exitCode) && exitCode == 0;
}
