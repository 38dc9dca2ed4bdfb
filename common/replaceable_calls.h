#pragma once
// A table of system calls that a test may replace with wrappers, to see what
// a program hands to Windows or to make Windows answer as the test machine
// never does. The program never replaces it; it calls through Current().
template <class Calls>
class ReplaceableCalls {
public:
    explicit ReplaceableCalls(const Calls& platform) : m_platform(platform), m_current(platform) {}
    ReplaceableCalls(const ReplaceableCalls&) = delete;
    ReplaceableCalls& operator=(const ReplaceableCalls&) = delete;

    const Calls& Current() const { return m_current; }
    const Calls& Platform() const { return m_platform; }  // the platform's own functions

    // Puts `calls` in place of the table in use and returns the one it replaced.
    Calls Replace(const Calls& calls)
    {
        Calls previous = m_current;
        m_current = calls;
        return previous;
    }

private:
    const Calls m_platform;
    Calls m_current;
};
