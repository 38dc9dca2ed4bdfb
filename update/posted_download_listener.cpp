/*
 * Posts each report to the PostTo window and returns at once; outcome and code travel as message
 * parameters.
 */
#include "posted_download_listener.h"

void PostedDownloadListener::DownloadProgressed(int position)
{
    PostMessageW(m_window, kDownloadProgressMessage, static_cast<WPARAM>(position), 0);
}

void PostedDownloadListener::DownloadEnded(DownloadOutcome outcome, HRESULT code)
{
    PostMessageW(m_window, kDownloadEndedMessage, static_cast<WPARAM>(outcome),
                 static_cast<LPARAM>(code));
}
