// update.exe: fetches, unpacks and installs a new version of the product.
#include "update_key.h"
#include "updater_entry.h"

#include <windows.h>

// Build settings (update/CMakeLists.txt): the largest package taken, and
// how long a transfer may receive nothing before it fails.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return RunUpdater(PinnedUpdateKey(), DownloadLimits{KIT_UPDATE_MAX_BYTES, KIT_UPDATE_STALL_MS});
}
