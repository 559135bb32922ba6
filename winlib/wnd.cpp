#include "winlib/wnd.h"

#include <unordered_map>

#include "winlib/reflect.h"
#include "winlib/winthread.h"

IMPLEMENT_DYNAMIC(CWnd, CObject)

const char kWinlibWndClass[] = "WinlibWnd";

namespace {

// The object of every window this library has attached, by handle, for the whole process.
// The library looks an object up for every message it dispatches and for every window a message
// is offered to on its way up to the top-level window; a window property would answer the same,
// but under Wine each property look-up is a call into the Wine server. Windows live on several
// threads (the communication thread has its own), so the map takes a lock; a critical section
// that nobody else holds costs no call into the server.
class HandleMap {
public:
    HandleMap() { InitializeCriticalSection(&m_lock); }
    CWnd* Find(HWND hwnd)
    {
        EnterCriticalSection(&m_lock);
        auto it = m_objects.find(hwnd);
        CWnd* wnd = it == m_objects.end() ? nullptr : it->second;
        LeaveCriticalSection(&m_lock);
        return wnd;
    }
    void Set(HWND hwnd, CWnd* wnd)
    {
        EnterCriticalSection(&m_lock);
        m_objects[hwnd] = wnd;
        LeaveCriticalSection(&m_lock);
    }
    // Only the entry that still names this object: a handle that the system has given to a new
    // window since keeps its own.
    void Remove(HWND hwnd, const CWnd* wnd)
    {
        EnterCriticalSection(&m_lock);
        auto it = m_objects.find(hwnd);
        if (it != m_objects.end() && it->second == wnd) m_objects.erase(it);
        LeaveCriticalSection(&m_lock);
    }

private:
    CRITICAL_SECTION m_lock;
    std::unordered_map<HWND, CWnd*> m_objects;
};

HandleMap& Handles()
{
    // Made on first use and never destroyed: windows may still be detached while the process's
    // static objects are being destroyed.
    static HandleMap* map = new HandleMap;
    return *map;
}

}  // namespace

static void RegisterLibraryClass()
{
    // Once per process, also when two threads make their first windows at the same time: none
    // goes on before the class exists.
    static const ATOM registered = [] {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kWinlibWndClass;
        return RegisterClassA(&wc);
    }();
    (void)registered;
}

CWnd::CWnd()
    : m_hWnd(nullptr), m_oldProc(nullptr), m_current(), m_dispatchDepth(0), m_pendingNcDestroy(false),
      m_running(nullptr)
{
}

CWnd::~CWnd()
{
    for (RunningDispatch* d = m_running; d; d = d->outer)
        d->deleted = true;
    if (!m_hWnd)
        return;
    HWND h = m_hWnd;
    if (!::IsWindow(h)) {
        // The window went without its last message reaching this object: its entry still goes,
        // so that a later window given the same handle never finds a deleted object.
        Handles().Remove(h, this);
        m_hWnd = nullptr;
        return;
    }
    DetachHandle();
    ::DestroyWindow(h);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    return hwnd ? Handles().Find(hwnd) : nullptr;
}

void CWnd::AttachHandle(HWND hwnd)
{
    m_hWnd = hwnd;
    Handles().Set(hwnd, this);
}

void CWnd::DetachHandle()
{
    if (!m_hWnd)
        return;
    Handles().Remove(m_hWnd, this);
    if (m_oldProc)
        SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldProc));
    m_oldProc = nullptr;
    m_hWnd = nullptr;
}

namespace {

// The window that CreateEx is making on this thread, until the creation hook has attached its
// object. The hook runs before the window's first message, so the object sees all of them:
// WM_GETMINMAXINFO and WM_NCCREATE, WM_CREATE, the first WM_SIZE.
struct PendingCreation {
    CWnd* wnd;
};
thread_local PendingCreation* t_pending = nullptr;

LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && t_pending) {
        // Only the window asked for, known by its creation parameter: one that the system makes
        // for the thread on the way (an input-method window) is left alone.
        const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        if (cs->lpCreateParams == t_pending) {
            CWnd* wnd = t_pending->wnd;
            t_pending = nullptr;
            wnd->SubclassWindow(reinterpret_cast<HWND>(wParam));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId)
{
    if (m_hWnd)
        return FALSE;
    RegisterLibraryClass();
    // A window made from inside another's creation (a child made in WM_CREATE) has a hook of its
    // own; the outer one has attached its object by then and lets the call pass.
    PendingCreation pending = {this};
    PendingCreation* outer = t_pending;
    t_pending = &pending;
    HHOOK hook = SetWindowsHookExA(WH_CBT, &CreationHook, nullptr, GetCurrentThreadId());
    HWND hwnd = nullptr;
    if (hook) {
        hwnd = ::CreateWindowExA(exStyle, className ? className : kWinlibWndClass, title ? title : "", style, x, y,
                                 width, height, parent, menuOrId, GetModuleHandleA(nullptr), &pending);
        UnhookWindowsHookEx(hook);
    }
    const bool attached = t_pending == nullptr;
    t_pending = outer;
    // A window whose creation failed has had its WM_NCDESTROY (which detached the object and
    // called PostNcDestroy, after which the object may be gone).
    if (!hwnd)
        return FALSE;
    return attached ? TRUE : SubclassWindow(hwnd);
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!hwnd || m_hWnd || FromHandlePermanent(hwnd))
        return FALSE;
    AttachHandle(hwnd);
    m_oldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WinlibWndProc)));
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    return parent && SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow()
{
    HWND h = m_hWnd;
    DetachHandle();
    return h;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_oldProc)
        return CallWindowProcA(m_oldProc, m_hWnd, message, wParam, lParam);
    return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    return DefWindowProc(m_current.message, m_current.wParam, m_current.lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A child control's notification goes back to the control's own object first (owner-drawn
    // buttons draw themselves, labels choose their colours, menus draw their items).
    LRESULT reflected = 0;
    if (WinlibReflectChildMessage(m_hWnd, message, wParam, lParam, &reflected))
        return reflected;
    return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::WalkPreTranslateTree(MSG* msg)
{
    for (HWND h = msg ? msg->hwnd : nullptr; h; h = ::GetParent(h)) {
        CWnd* wnd = FromHandlePermanent(h);
        if (wnd && wnd->PreTranslateMessage(msg))
            return TRUE;
        if (!(GetWindowLongA(h, GWL_STYLE) & WS_CHILD))
            break;
    }
    return FALSE;
}

LRESULT CWnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, bool& deleted)
{
    MSG saved = m_current;
    m_current.hwnd = m_hWnd;
    m_current.message = message;
    m_current.wParam = wParam;
    m_current.lParam = lParam;
    ++m_dispatchDepth;
    RunningDispatch running = {m_running, false};
    m_running = &running;
    LRESULT r = WindowProc(message, wParam, lParam);
    deleted = running.deleted;
    if (deleted)
        return r;
    m_running = running.outer;
    --m_dispatchDepth;
    m_current = saved;
    return r;
}

bool CWnd::NcDestroyDone()
{
    if (m_dispatchDepth > 0) {
        m_pendingNcDestroy = true;
        return false;
    }
    PostNcDestroy();
    return true;
}

bool CWnd::RunPendingNcDestroy()
{
    if (m_dispatchDepth > 0 || !m_pendingNcDestroy)
        return false;
    m_pendingNcDestroy = false;
    PostNcDestroy();
    return true;
}

LRESULT CALLBACK WinlibWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd)
        return ::DefWindowProcA(hwnd, message, wParam, lParam);
    bool deleted = false;
    if (message != WM_NCDESTROY) {
        LRESULT r = wnd->Dispatch(message, wParam, lParam, deleted);
        if (!deleted)
            wnd->RunPendingNcDestroy();
        return r;
    }
    // Last message: let the previous procedure see it, detach, tell the thread, then the object.
    LRESULT r = wnd->Dispatch(message, wParam, lParam, deleted);
    if (deleted)
        return r;
    wnd->DetachHandle();
    CWinThread* thread = AfxGetThread();
    if (thread && thread->m_pMainWnd == wnd) {
        thread->m_pMainWnd = nullptr;
        PostQuitMessage(0);
    }
    wnd->NcDestroyDone();
    return r;
}
