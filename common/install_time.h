#pragma once
// The install-time record "InstallTime.txt": one line "installtime <seconds>"
// ended by CR LF, written by the installer and read by the uninstaller.
#include <cstdint>
#include <string>

// Writes the record for the current time into the kit's product folder
// beside the installer (programFolder + "\Vemora"), which the install copy
// carries to the route. Silent on failure.
void WriteInstallTime(const std::string& programFolder);

// The writer and reader of a record file.
bool WriteInstallTimeFile(const std::string& path, int32_t seconds);


void ReadInstallTimeFile(const std::string& path, int32_t& target);
