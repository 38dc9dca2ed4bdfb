#pragma once
// What a program that did not end in time was doing: the backtrace of each
// of its threads, taken by Wine's debugger, printed with the test's output
// so that a hang seen once can be understood. Prints nothing where there is
// no such debugger.
#include <windows.h>

void PrintThreadsOf(DWORD processId);
