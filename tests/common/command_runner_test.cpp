/*
 * Tests RunCommand and KillProcessByName with helper programs. record_command.exe records its
 * command line to the file named by KIT_RECORD_FILE. It keeps running while KIT_RECORD_WAIT_FILE
 * names a file that is never made, and it starts the child named by KIT_RECORD_SPAWN.
 * common_probe.exe calls the functions inside its own job, so its output and the count of
 * processes in that job can be checked. Variables set in the test process reach every program it
 * starts.
 */
#include "common/command_runner.h"

#include "child_process.h"
#include "test_files.h"

#include <gtest/gtest.h>

namespace {

// Sets an environment variable of the test process for one scope: programs
// that RunCommand starts inherit it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const std::wstring& value) : m_name(name)
    {
        SetEnvironmentVariableW(name, value.c_str());
    }
    // Passing null deletes the variable, so later tests start without it; any earlier value is not
    // restored.
    ~ScopedEnvironment() { SetEnvironmentVariableW(m_name, nullptr); }

private:
    const wchar_t* m_name;
};

std::string AnsiOf(const std::wstring& text)
{
    char buffer[4096] = {};
    // Converts through the ANSI code page because RunCommand and the recorded line are narrow
    // strings.
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, buffer, sizeof buffer, nullptr, nullptr);
    return buffer;
}

std::string WaitForFile(const std::wstring& path, DWORD timeoutMs = kStepWaitMs)
{
    std::string content;
    // Polls until the file has content or the timeout passes; an empty string means nothing
    // arrived in time.
    WaitUntil([&] { return !(content = ReadFileBytes(path)).empty(); }, timeoutMs);
    return content;
}

struct ProbeRun {
    std::string output;
    DWORD processes;  // ever run in the probe's job, the probe included
};

ProbeRun RunProbe(const std::wstring& probe, const std::wstring& arguments)
{
    ChildProcess child;
    ChildProcess::Options options;
    options.captureOutput = true;
    EXPECT_TRUE(child.Start(probe, arguments, options));
    EXPECT_TRUE(child.WaitForExit(kStepWaitMs));
    // Waiting for the whole job makes the process count final before it is read.
    EXPECT_TRUE(child.WaitForAllToEnd(kStepWaitMs));  // what the probe started, too
    return ProbeRun{child.Output(), child.ProcessesEverRun()};
}

std::string ProbeOutput(const std::wstring& probe, const std::wstring& arguments)
{
    return RunProbe(probe, arguments).output;
}

}  // namespace

TEST(RunCommand, StartsTheProcessHiddenWithTheExactCommandLineAndDoesNotWait)
{
    ScopedTempFolder temp;
    std::wstring record = temp / L"record.txt";
    ScopedEnvironment file(L"KIT_RECORD_FILE", record);
    // The command runs until the test ends it.
    ScopedEnvironment wait(L"KIT_RECORD_WAIT_FILE", temp / L"never-made");
    std::string commandLine = AnsiOf(BinFile(L"record_command.exe")) + " one  \"two three\" /x";

    DWORD handlesBefore = 0, handlesAfter = 0;
    GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
    // RunCommand gives zero here and returns at once; the process list below shows the command
    // still running.
    ASSERT_EQ(RunCommand(commandLine), 0);
    GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
    // Still running when RunCommand has returned, and no handle of it kept.
    EXPECT_FALSE(ProcessIdsNamed(L"record_command.exe").empty());
    // An equal count shows RunCommand kept no process or thread handle.
    EXPECT_EQ(handlesAfter, handlesBefore);

    EXPECT_EQ(WaitForFile(record), "0|" + commandLine + "\n");
    for (DWORD id : ProcessIdsNamed(L"record_command.exe"))
        KillProcessTree(id);
}

TEST(RunCommand, MissingProgramPrintsTheFailureLineAndGivesMinusOne)
{
    EXPECT_EQ(ProbeOutput(BinFile(L"common_probe.exe"), L"run no-such-program.exe /a"),
              "error code:2/n=-1");
}

TEST(RunCommand, LongCommandLinesArriveWholeOrAreRefused)
{
    ScopedTempFolder temp;
    std::wstring record = temp / L"record.txt";
    ScopedEnvironment file(L"KIT_RECORD_FILE", record);
    std::string program = AnsiOf(BinFile(L"record_command.exe"));
    for (size_t total : {size_t(1023), size_t(1024), size_t(5000), size_t(32766)}) {
        DeleteFileW(record.c_str());
        std::string commandLine = program + " ";
        // Pads with x so the whole line is exactly total characters long, from 1023 up to 32766.
        commandLine.append(total - commandLine.size(), 'x');
        ASSERT_EQ(RunCommand(commandLine), 0) << total;
        EXPECT_EQ(WaitForFile(record), "0|" + commandLine + "\n") << total;
    }
    // Past CreateProcessW's limit nothing is started: the probe alone ran.
    const std::wstring probe = BinFile(L"common_probe.exe");
    const std::wstring recorder = BinFile(L"record_command.exe");
    ProbeRun refused = RunProbe(probe, L"runpadded 32768 " + recorder);
    EXPECT_EQ(refused.output, "error code:206/n=-1");  // ERROR_FILENAME_EXCED_RANGE
    EXPECT_EQ(refused.processes, 1u);
    ProbeRun started = RunProbe(probe, L"runpadded 32766 " + recorder);
    EXPECT_EQ(started.output, "=0");
    // At 32766 characters the recorder starts beside the probe, so the job ran at least two
    // processes.
    EXPECT_GE(started.processes, 2u);
}

TEST(KillProcessByName, StopsTheNamedProcessAndItsChildWithTheExactTaskkillLine)
{
    ScopedTempFolder temp;
    std::wstring product = temp / L"Morvane.exe";
    std::wstring child = temp / L"MorvaneHelper.exe";
    ASSERT_TRUE(CopyFileTo(BinFile(L"record_command.exe"), product));
    ASSERT_TRUE(CopyFileTo(BinFile(L"record_command.exe"), child));
    ChildProcess running;
    ChildProcess::Options options;
    // Both run until something ends them.
    options.environment = {L"KIT_RECORD_WAIT_FILE=" + temp / L"never-made", L"KIT_RECORD_SPAWN=" + child};
    ASSERT_TRUE(running.Start(product, L"", options));
    ASSERT_TRUE(WaitUntil([] { return !ProcessIdsNamed(L"MorvaneHelper.exe").empty(); }, kStepWaitMs));

    std::wstring spyLog = temp / L"spy.txt";
    ScopedEnvironment spy(L"KIT_SPY_LOG", spyLog);
    EXPECT_EQ(KillProcessByName("Morvane.exe"), 0);

    // The spy log shows taskkill started with exactly this line, with /t for the whole tree.
    EXPECT_EQ(WaitForFile(spyLog), "taskkill|taskkill /f /t /im Morvane.exe\n");
    EXPECT_TRUE(running.WaitForExit(kStepWaitMs));
    // /t also reaches the helper that the product started, so it ends as well.
    EXPECT_TRUE(WaitUntil([] { return ProcessIdsNamed(L"MorvaneHelper.exe").empty(); }, kStepWaitMs));
}

TEST(KillProcessByName, EmptyNameStartsNothing)
{
    const std::wstring probe = BinFile(L"common_probe.exe");
    // An empty name leaves the probe alone in its job; a real name starts taskkill even when no
    // such process runs.
    EXPECT_EQ(RunProbe(probe, L"kill ").processes, 1u);
    EXPECT_GE(RunProbe(probe, L"kill Nothing.exe").processes, 2u);  // taskkill ran
}

TEST(KillProcessByName, PlantedTaskkillBesideTheProgramIsNeverRun)
{
    ScopedTempFolder temp;
    std::wstring probe = temp / L"common_probe.exe";
    ASSERT_TRUE(CopyFileTo(BinFile(L"common_probe.exe"), probe));
    // A recorder named taskkill.exe sits beside the probe; if it ran, it would write the planted
    // file.
    ASSERT_TRUE(CopyFileTo(BinFile(L"record_command.exe"), temp / L"taskkill.exe"));
    std::wstring planted = temp / L"planted.txt";
    std::wstring spyLog = temp / L"spy.txt";
    ScopedEnvironment plantedLog(L"KIT_RECORD_FILE", planted);
    ScopedEnvironment spy(L"KIT_SPY_LOG", spyLog);

    ProbeOutput(probe, L"kill Morvane.exe");
    EXPECT_EQ(WaitForFile(spyLog), "taskkill|taskkill /f /t /im Morvane.exe\n");
    // Taskkill's line is logged while no planted file appears, so the copy beside the probe was
    // never run.
    EXPECT_FALSE(FileExists(planted));
}
