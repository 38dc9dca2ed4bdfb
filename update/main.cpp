// update.exe: fetches, unpacks and installs a new version of the product.
#include "update_key.h"
#include "updater_entry.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return RunUpdater(PinnedUpdateKey());
}
