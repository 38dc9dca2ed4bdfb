#pragma once
// How long a test waits for a step of another process: a window, a file it
// writes, a request, its end. The bound is a watchdog, not an expectation: a
// passing test goes on the moment its fact holds, so a long bound costs it
// nothing, while a loaded machine may take many times as long as a quiet one
// to start a Wine process.
#include <windows.h>

constexpr DWORD kStepWaitMs = 120000;
