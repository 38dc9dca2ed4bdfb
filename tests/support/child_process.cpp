/*
 * Starts a test's child process suspended, puts it into a job object that ends every member when
 * its last handle closes, and only then lets it run, optionally draining its standard output on a
 * reader thread. Kill, the destructor and a second Start all go through EndAndForget, which stops
 * the job, joins the reader and closes and nulls the handles, so the object can be started again.
 * The job's accounting answers how many processes ever ran and whether any still run. WaitUntil,
 * QuoteArgument and the process helpers are free functions used across the test support.
 */
#include "child_process.h"

#include "process_list.h"
#include "thread_report.h"

#include <map>

namespace {

// Builds a Unicode environment block, each "NAME=VALUE" ending in a null and the block in one more
// null. Names compare without case, so an addition replaces the test's own variable of that name:
// an existing "Path=a" and an added "PATH=b" share the key "PATH", and only "PATH=b" goes in. The
// map also keeps the entries sorted by upper-case name.
std::vector<wchar_t> EnvironmentWith(const std::vector<std::wstring>& additions)
{
    std::map<std::wstring, std::wstring> variables;  // keyed by upper-case name
    std::map<std::wstring, std::wstring> original;
    auto add = [&](const std::wstring& entry) {
        // The search for '=' starts at the second character, so a name that itself begins with '='
        // is split at its next '='. An entry without any '=' is dropped.
        size_t eq = entry.find(L'=', 1);
        if (eq == std::wstring::npos)
            return;
        std::wstring key = entry.substr(0, eq);
        std::wstring upper = key;
        CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
        variables[upper] = entry;
    };
    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1)
        add(p);
    FreeEnvironmentStringsW(block);
    for (const auto& entry : additions)
        add(entry);
    std::vector<wchar_t> result;
    for (const auto& item : variables) {
        result.insert(result.end(), item.second.begin(), item.second.end());
        result.push_back(L'\0');
    }
    result.push_back(L'\0');
    return result;
}

}  // namespace

ChildProcess::~ChildProcess()
{
    EndAndForget();
}

void ChildProcess::EndAndForget()
{
    Kill();
    // The reader ends only when ReadFile fails or reads nothing, that is once every write end of
    // the pipe is closed. Kill runs first so the child and its descendants have gone.
    if (m_reader.joinable())
        m_reader.join();
    // Each handle is nulled after closing, so a later call, such as the destructor after a second
    // Start, does not close it again.
    for (HANDLE* handle : {&m_outputRead, &m_process, &m_job}) {
        if (*handle)
            CloseHandle(*handle);
        *handle = nullptr;
    }
    m_output.clear();
}

namespace {

// Closing its last handle ends every process still in it, even when the
// test program itself goes down.
HANDLE CreateKillOnCloseJob()
{
    // A null job is returned on failure. Start then runs the child without a job, and Kill falls
    // back to ending the process tree.
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job)
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

JOBOBJECT_BASIC_ACCOUNTING_INFORMATION JobAccounting(HANDLE job)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
    if (job)
        QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info,
                                  nullptr);
    return info;
}

}  // namespace

bool ChildProcess::Start(const std::wstring& program, const std::wstring& arguments)
{
    return Start(program, arguments, Options());
}

bool ChildProcess::Start(const std::wstring& program, const std::wstring& arguments,
                         const Options& options)
{
    // A second start ends the first process: none is left behind.
    EndAndForget();
    std::wstring commandLine = QuoteArgument(program);
    if (!arguments.empty())
        commandLine += L" " + arguments;
    std::vector<wchar_t> buffer(commandLine.begin(), commandLine.end());
    buffer.push_back(L'\0');

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    HANDLE outputWrite = nullptr;
    if (options.captureOutput) {
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        if (!CreatePipe(&m_outputRead, &outputWrite, &inherit, 0))
            return false;
        // The read end stays with the test program alone. If the child inherited it, the pipe
        // would never report its end and the reader would never finish.
        SetHandleInformation(m_outputRead, HANDLE_FLAG_INHERIT, 0);
        startup.dwFlags |= STARTF_USESTDHANDLES;
        startup.hStdOutput = outputWrite;
        startup.hStdError = outputWrite;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    }
    // Wine starts its desktop process for the first program that needs one,
    // as that program's child. The session's keeper has started it; should
    // it not run, the test program starts it, so it is never counted in, or
    // stopped with, a child's job.
    GetDesktopWindow();
    std::vector<wchar_t> environment = EnvironmentWith(options.environment);
    PROCESS_INFORMATION info = {};
    BOOL ok = CreateProcessW(program.c_str(), buffer.data(), nullptr, nullptr,
                             options.captureOutput, CREATE_UNICODE_ENVIRONMENT | CREATE_SUSPENDED,
                             environment.data(),
                             options.workingFolder.empty() ? nullptr : options.workingFolder.c_str(),
                             &startup, &info);
    // The test program's copy of the write end is closed at once, so the pipe ends exactly when
    // the last process holding it exits.
    if (outputWrite)
        CloseHandle(outputWrite);
    if (!ok)
        return false;
    // In its job before its first instruction, so nothing it starts escapes.
    m_job = CreateKillOnCloseJob();
    // If assignment fails, the job is dropped and the process still resumes. ProcessesEverRun then
    // reports zero and Kill uses the process tree.
    if (m_job && !AssignProcessToJobObject(m_job, info.hProcess)) {
        CloseHandle(m_job);
        m_job = nullptr;
    }
    ResumeThread(info.hThread);
    CloseHandle(info.hThread);
    m_process = info.hProcess;
    m_id = info.dwProcessId;
    if (m_outputRead) {
        // The reader appends to m_output while the child runs. Output joins this thread before
        // returning it, which is why it is read only after the process has ended.
        m_reader = std::thread([this] {
            char chunk[4096];
            DWORD got = 0;
            while (ReadFile(m_outputRead, chunk, sizeof chunk, &got, nullptr) && got > 0)
                m_output.append(chunk, got);
        });
    }
    return true;
}

bool ChildProcess::WaitForExit(DWORD timeoutMs)
{
    if (!m_process)
        return false;
    if (WaitForSingleObject(m_process, timeoutMs) == WAIT_OBJECT_0)
        return true;
    PrintThreadsOf(m_id);  // every caller takes this as a failure
    return false;
}

bool ChildProcess::IsRunning() const
{
    return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

DWORD ChildProcess::ExitCode() const
{
    // STILL_ACTIVE is returned when no process was started. GetExitCodeProcess reports the same
    // value while the process still runs.
    DWORD code = STILL_ACTIVE;
    if (m_process)
        GetExitCodeProcess(m_process, &code);
    return code;
}

std::string ChildProcess::Output()
{
    if (m_reader.joinable())
        m_reader.join();
    return m_output;
}

void ChildProcess::Kill()
{
    if (m_job) {
        // Every process of the job ends with exit code 1, and they are given up to kStepWaitMs to
        // go.
        TerminateJobObject(m_job, 1);
        WaitForAllToEnd(kStepWaitMs);
    } else if (IsRunning()) {
        KillProcessTree(m_id);
    }
    if (m_process)
        WaitForSingleObject(m_process, kStepWaitMs);
}

DWORD ChildProcess::ProcessesEverRun() const
{
    return JobAccounting(m_job).TotalProcesses;
}

bool ChildProcess::WaitForAllToEnd(DWORD timeoutMs) const
{
    // Without a job this is false at once.
    return m_job != nullptr &&
           WaitUntil([this] { return JobAccounting(m_job).ActiveProcesses == 0; }, timeoutMs);
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs, DWORD stepMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        if (condition())
            return true;
        // The unsigned subtraction stays right when GetTickCount wraps around. The condition is
        // checked before the clock, so even a zero timeout checks it once.
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(stepMs);
    }
}

std::vector<DWORD> ProcessIdsNamed(const std::wstring& imageName)
{
    std::vector<DWORD> ids;
    for (const auto& entry : RunningProcesses()) {
        if (lstrcmpiW(entry.szExeFile, imageName.c_str()) == 0)
            ids.push_back(entry.th32ProcessID);
    }
    return ids;
}

void KillProcessTree(DWORD processId)
{
    TerminateTree(processId, RunningProcesses());
}

std::wstring QuoteArgument(const std::wstring& argument)
{
    // An argument that is not empty and has no space, tab or quote is passed as it is. Any other
    // argument is quoted so that the usual C runtime parsing gives back the same string.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    for (size_t i = 0; i < argument.size(); ++i) {
        size_t backslashes = 0;
        while (i < argument.size() && argument[i] == L'\\') {
            ++backslashes;
            ++i;
        }
        if (i == argument.size()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        // Backslashes before a quote are doubled, and one more escapes the quote itself.
        // Backslashes elsewhere stay as they are. Example: a\"b becomes "a\\\"b".
        if (argument[i] == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        quoted.push_back(argument[i]);
    }
    quoted.push_back(L'"');
    return quoted;
}
