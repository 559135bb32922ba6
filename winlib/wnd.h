// Window objects over Win32 windows: a C++ object per window, found from its handle, whose
// virtual WindowProc sees every message; Default() passes the current message on to the window's
// previous procedure. A window made by CreateEx (of the library's own class or of any other) has
// its object from its first message on; existing windows (dialog controls) are subclassed.
#pragma once
#include <windows.h>

#include "winlib/object.h"

class CWnd : public CObject {
    DECLARE_DYNAMIC(CWnd)
public:
    CWnd();
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd;
    operator HWND() const { return m_hWnd; }
    // The object attached to a window by this library, or null.
    static CWnd* FromHandlePermanent(HWND hwnd);

    // Creates a window of the library's class (or of the given class) whose messages, from the
    // first one on, reach WindowProc. False when the object has a window already or the window
    // cannot be made; a window whose creation a handler refused (WM_NCCREATE returned FALSE,
    // WM_CREATE -1) has been destroyed, with PostNcDestroy called, when CreateEx returns. The
    // creation parameter (lpCreateParams) is the library's own.
    BOOL CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int width,
                  int height, HWND parent, HMENU menuOrId);
    // Takes over an existing window: messages reach WindowProc first.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();
    BOOL DestroyWindow();

    // The default handling reflects child controls' notifications to their objects
    // (winlib/reflect.h), then passes the message to DefWindowProc.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // A look at a message of this window or of one of its child windows before the loop
    // dispatches it; true when it was handled (the message goes no further).
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Offers the message to the objects of its window and of its parents up to the top-level
    // window, innermost first; true when one handled it.
    static BOOL WalkPreTranslateTree(MSG* msg);
    // Called after the window's last message; the object may delete itself here. When the window
    // is destroyed from inside one of its own handlers, the call waits until that handler has
    // returned, so that no handler runs on a deleted object.
    virtual void PostNcDestroy() {}

    // Thin wrappers.
    BOOL ShowWindow(int show) { return ::ShowWindow(m_hWnd, show); }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    UINT_PTR SetTimer(UINT_PTR id, UINT ms) { return ::SetTimer(m_hWnd, id, ms, nullptr); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
    HWND GetDlgItem(int id) const { return ::GetDlgItem(m_hWnd, id); }
    LRESULT SendMessage(UINT m, WPARAM w = 0, LPARAM l = 0) { return ::SendMessageA(m_hWnd, m, w, l); }
    BOOL PostMessage(UINT m, WPARAM w = 0, LPARAM l = 0) { return ::PostMessageA(m_hWnd, m, w, l); }

protected:
    // Passes the message being handled to the previous window procedure (or DefWindowProc).
    LRESULT Default();
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    WNDPROC m_oldProc;

private:
    friend LRESULT CALLBACK WinlibWndProc(HWND, UINT, WPARAM, LPARAM);
    friend class CDialog;
    friend INT_PTR CALLBACK WinlibDlgProc(HWND, UINT, WPARAM, LPARAM);
    void AttachHandle(HWND hwnd);
    void DetachHandle();
    // Runs WindowProc. `deleted` turns true when the object was deleted before the handler
    // returned: a control that belongs to the object of a window its own click closed goes with
    // that object, and then nothing may touch it after the handler.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam, bool& deleted);
    // The window's last message has been handled: PostNcDestroy now, or once the handler that is
    // still running for this object returns. Returns true when it was called now.
    bool NcDestroyDone();
    // After an outer handler of this object returned: a PostNcDestroy that waited for it.
    // Returns true when the object may be gone.
    bool RunPendingNcDestroy();
    // One for each handler of this object still running, innermost first; the destructor marks
    // them all.
    struct RunningDispatch {
        RunningDispatch* outer;
        bool deleted;
    };
    MSG m_current;
    int m_dispatchDepth;
    bool m_pendingNcDestroy;
    RunningDispatch* m_running;
};

// Name of the library's window class (registered on first use, per process).
extern const char kWinlibWndClass[];
LRESULT CALLBACK WinlibWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
