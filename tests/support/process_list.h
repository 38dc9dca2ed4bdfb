#pragma once
// The processes running now, and ending one with its descendants: shared by
// the tests and the taskkill stand-in, which is a program of its own.
#include <windows.h>

#include <tlhelp32.h>

#include <vector>

std::vector<PROCESSENTRY32W> RunningProcesses();
// Ends the process after its children (and theirs) among `processes`.
void TerminateTree(DWORD processId, const std::vector<PROCESSENTRY32W>& processes);
