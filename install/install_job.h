#pragma once
// What the installer does to the disk: the copy of the product folder to the
// route and the kit's setup script, each a hidden process. Both processes are
// kept, so the installation ends only once they have.
#include "common/scoped_handle.h"

#include <string>

// "Xcopy " "<folder>\Vemora"  "<route>\Vemora"  /e /i /h /y
std::string BuildCopyCommand(const std::string& programFolder, const std::string& route);

// The setup script "<folder>/Install/setup.bat", quoted: the kit's folder may
// hold blanks, and an unquoted path with blanks lets Windows try a shorter
// program name first.
std::string BuildSetupCommand(const std::string& programFolder);

class InstallJob {
public:
    // Starts the copy, then the setup script; a job still running is let go.
    void Start(const std::string& programFolder, const std::string& route);

    // Both processes have ended; one that did not start counts as ended.
    bool Ended() const;

    // The copy started and Xcopy ended with exit code 0.
    bool CopySucceeded() const;

private:
    ScopedHandle m_hCopyProcess;
    ScopedHandle m_hSetupProcess;
};
