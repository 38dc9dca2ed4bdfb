#pragma once
// One updater per product folder at a time: the first holds a lock file in
// the folder open for writing, and hands a handle of it to the copy it
// starts, so that a copy a dead updater left running still holds the folder
// until it ends. No toolkit.
#include "common/scoped_handle.h"

#include <windows.h>

#include <string>

enum class LockResult {
    Acquired,
    OtherUpdaterShown,  // a running updater holds it; its window was brought to the front
    Busy,               // still held when the time was up
};

class ProductLock {
public:
    ProductLock() = default;
    ~ProductLock();
    ProductLock(const ProductLock&) = delete;
    ProductLock& operator=(const ProductLock&) = delete;

    // Waits at most timeoutMs while the lock is held by no running program
    // of its own (a copy left running) or by one that has no window yet.
    // bringToFront: a running holder's window is brought to the front and
    // that ends the wait; otherwise a running holder means Busy at once.
    LockResult Acquire(const std::wstring& programFolder, DWORD timeoutMs, bool bringToFront);

    // Null unless acquired; a process that inherits it holds the folder
    // too, until it ends.
    HANDLE Handle() const { return m_file.Get(); }

private:
    ScopedHandle m_file;
    std::wstring m_path;
};
