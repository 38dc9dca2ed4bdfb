/*
 * Lists the running processes from a Toolhelp snapshot and ends a process tree by following parent
 * IDs in such a list. Each process's children are ended before the process itself.
 */
#include "process_list.h"

#include "common/scoped_handle.h"

std::vector<PROCESSENTRY32W> RunningProcesses()
{
    std::vector<PROCESSENTRY32W> processes;
    ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return processes;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
         more = Process32NextW(snapshot.Get(), &entry))
        processes.push_back(entry);
    return processes;
}

void TerminateTree(DWORD processId, const std::vector<PROCESSENTRY32W>& processes)
{
    for (const auto& entry : processes) {
        // An entry that names itself as its own parent is skipped, so the recursion cannot loop on
        // it.
        if (entry.th32ParentProcessID == processId && entry.th32ProcessID != processId)
            TerminateTree(entry.th32ProcessID, processes);
    }
    ScopedHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, processId));
    if (process)
        TerminateProcess(process.Get(), 1);
}
