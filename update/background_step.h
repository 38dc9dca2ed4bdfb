#pragma once
// One step of work on a thread of its own, its result posted to a window as
// a message, so that the window's thread never waits on files, disks or
// other processes. No toolkit.
#include <windows.h>

#include <functional>
#include <thread>

class BackgroundStep {
public:
    BackgroundStep() = default;
    // Waits for a step still running: what it does to the product folder
    // must not be cut off by the window's end.
    ~BackgroundStep();
    BackgroundStep(const BackgroundStep&) = delete;
    BackgroundStep& operator=(const BackgroundStep&) = delete;

    // Runs work on a thread of its own and posts message to window with
    // work's result as wParam. False, and nothing runs, while an earlier
    // step has not been collected.
    bool Start(HWND window, UINT message, std::function<WPARAM()> work);
    // Once the step's message has come: its thread has ended, or is about to.
    void Collect();
    // From Start until Collect.
    bool Running() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
};
