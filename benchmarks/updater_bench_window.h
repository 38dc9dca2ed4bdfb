#pragma once
// What the updater's benchmarks share: the updater's window built as
// update.exe builds it (mainSkin beside the bench program), and seconds
// between two performance-counter readings.
#include "update/update_window.h"

#include <windows.h>

// Before its first download; the install timer's message bound as well.
bool ShowUpdaterWindow(CUpdateMain& updater);

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to);
