// Keeps a Wine session's desktop up while tests or the kit's programs run.
// Wine starts its desktop process (explorer.exe /desktop) as a child of the
// first program that needs a desktop, and that child keeps the program's
// standard error open. A test program whose output CTest reads would not be
// seen to end until the desktop ends, and the desktop stays as long as
// programs keep using it. Started by the session script, with its output on
// /dev/null, before anything else needs the desktop, this program makes the
// desktop its own child, writes the file it is given once the desktop is up,
// and stays until the session's wineserver is stopped.
//   session_keeper <ready file>
#include "common/scoped_handle.h"

#include <windows.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2 || GetDesktopWindow() == nullptr)
        return 1;
    {
        ScopedHandle ready(CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!ready)
            return 1;
    }
    Sleep(INFINITE);
    return 0;
}
