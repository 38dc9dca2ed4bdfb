#pragma once
// "update.log" beside the updater, for support: one line per start and per
// attempt (time, step, outcome, reason), the window keeping its own texts.
// Only the last 64 KiB or so are kept.
#include <string>

void AppendUpdateLog(const std::wstring& folder, const std::string& step,
                     const std::string& outcome, const std::string& reason = std::string());
