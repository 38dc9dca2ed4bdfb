/*
 * Quotes the folder's Uninstall.bat path and hands the command to RunCommand; nothing is checked
 * or returned.
 */
#include "uninstall_job.h"

#include "common/command_runner.h"

std::string UninstallScriptCommand(const std::string& programFolder)
{
    return "\"" + programFolder + "/" + "Uninstall.bat" + "\"";
}

void RunUninstallScript(const std::string& programFolder)
{
    RunCommand(UninstallScriptCommand(programFolder));
}
