// Shows the wait cursor for its scope (a blocking connect, a long load) and puts back the one
// before it.
#pragma once
#include <windows.h>

class CWaitCursor {
public:
    CWaitCursor() : m_old(SetCursor(Handle())) {}
    ~CWaitCursor() { SetCursor(m_old); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

private:
    // The system's wait cursor, loaded once: loading it is a round of the window system's
    // resource code on every call, and every request to the server shows it.
    static HCURSOR Handle()
    {
        static const HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
        return wait;
    }
    HCURSOR m_old;
};
