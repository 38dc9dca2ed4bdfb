/*
 * Prints the backtraces of a process's threads by running winedbg with scripted commands on its
 * standard input and capturing its output. AskDebugger connects two pipes to the child's standard
 * handles, writes the commands, and closes its write end so the debugger reaches end of input. A
 * separate thread reads the answer while the caller waits up to a minute for the debugger to exit.
 * ThreadsIn then keeps only the blocks that belong to the given process.
 */
#include "thread_report.h"

#include "common/scoped_handle.h"

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr DWORD kDebuggerWaitMs = 60000;

// The debugger's whole answer to the commands, or as much as it gave
// within the wait.
std::string AskDebugger(const std::string& commands)
{
    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
    if (!CreatePipe(&inRead, &inWrite, &inheritable, 0))
        return std::string();
    ScopedHandle commandsIn(inRead), commandsOut(inWrite);
    if (!CreatePipe(&outRead, &outWrite, &inheritable, 0))
        return std::string();
    ScopedHandle answerIn(outRead), answerOut(outWrite);
    // The parent's ends must not be inherited. If the child held a write end of its own output
    // pipe, the reader would never see end of file.
    SetHandleInformation(commandsOut.Get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(answerIn.Get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = commandsIn.Get();
    startup.hStdOutput = answerOut.Get();
    startup.hStdError = answerOut.Get();
    PROCESS_INFORMATION process{};
    wchar_t commandLine[] = L"winedbg.exe";
    if (!CreateProcessW(nullptr, commandLine, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process))
        return std::string();
    ScopedHandle debugger(process.hProcess), thread(process.hThread);
    // Our copies of the child's ends are closed once the child has started, so the answer pipe
    // ends when the debugger exits.
    commandsIn.Reset();
    answerOut.Reset();

    DWORD written = 0;
    WriteFile(commandsOut.Get(), commands.data(), static_cast<DWORD>(commands.size()), &written,
              nullptr);
    commandsOut.Reset();
    std::string answer;
    // Reading at the same time as the wait keeps the debugger from blocking on a full pipe, which
    // would stall it until the timeout.
    std::thread reader([&] {
        char chunk[4096];
        DWORD got = 0;
        while (ReadFile(answerIn.Get(), chunk, sizeof chunk, &got, nullptr) && got > 0)
            answer.append(chunk, got);
    });
    // After a timeout the debugger is killed. That closes its output end and lets the reader
    // thread finish before the join.
    if (WaitForSingleObject(debugger.Get(), kDebuggerWaitMs) != WAIT_OBJECT_0)
        TerminateProcess(debugger.Get(), 1);
    reader.join();
    return answer;
}

// The backtraces of that process's threads out of "bt all", which gives
// every process's.
std::string ThreadsIn(const std::string& answer, DWORD processId)
{
    char mark[32];
    // For example, process ID 0x1a gives the mark " in process 001a ".
    std::snprintf(mark, sizeof mark, " in process %04lx ", static_cast<unsigned long>(processId));
    std::istringstream lines(answer);
    std::string line, kept;
    bool keeping = false;
    while (std::getline(lines, line)) {
        // Each "Backtracing for thread" header starts a block, which is kept only if its header
        // contains the mark. Lines before the first header are dropped.
        if (line.rfind("Backtracing for thread", 0) == 0)
            keeping = line.find(mark) != std::string::npos;
        if (keeping)
            kept += line + "\n";
    }
    return kept;
}

}  // namespace

void PrintThreadsOf(DWORD processId)
{
    char commands[64];
    std::snprintf(commands, sizeof commands, "attach 0x%lx\nbt all\ndetach\nquit\n",
                  static_cast<unsigned long>(processId));
    const std::string threads = ThreadsIn(AskDebugger(commands), processId);
    std::printf("threads of process %04lx, which did not end in time:\n%s",
                static_cast<unsigned long>(processId),
                threads.empty() ? "  (no debugger answer)\n" : threads.c_str());
    std::fflush(stdout);
}
