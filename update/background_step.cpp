/*
 * Runs one piece of work on its own thread, posts its result to a window, and Collect joins it.
 */
#include "background_step.h"

#include <utility>

BackgroundStep::~BackgroundStep()
{
    Collect();
}

bool BackgroundStep::Start(HWND window, UINT message, std::function<WPARAM()> work)
{
    if (Running())
        return false;
    m_thread = std::thread([window, message, work = std::move(work)] {
        PostMessageW(window, message, work(), 0);
    });
    return true;
}

void BackgroundStep::Collect()
{
    if (m_thread.joinable())
        m_thread.join();
}
