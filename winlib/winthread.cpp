#include "winlib/winthread.h"

#include "winlib/wnd.h"

static CWinApp* g_app = nullptr;

static DWORD ThreadSlot()
{
    static const DWORD slot = TlsAlloc();
    return slot;
}

static void SetCurrentThreadObject(CWinThread* thread)
{
    TlsSetValue(ThreadSlot(), thread);
}

CWinThread* AfxGetThread()
{
    return static_cast<CWinThread*>(TlsGetValue(ThreadSlot()));
}

CWinThread::CWinThread()
    : m_pMainWnd(nullptr), m_hThread(nullptr), m_nThreadID(0), m_bAutoDelete(TRUE), m_exitCode(0)
{
}

CWinThread::~CWinThread()
{
    if (m_hThread)
        CloseHandle(m_hThread);
}

int CWinThread::ExitInstance()
{
    return m_exitCode;
}

BOOL CWinThread::PreTranslateMessage(MSG* msg)
{
    if (!msg->hwnd)
        return OnThreadMessage(msg->message, msg->wParam, msg->lParam);
    return FALSE;
}

int CWinThread::Run()
{
    MSG msg;
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            m_exitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (got == -1)
            break;
        if (PreTranslateMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return ExitInstance();
}

DWORD WINAPI CWinThread::ThreadStart(void* self)
{
    CWinThread* t = static_cast<CWinThread*>(self);
    SetCurrentThreadObject(t);
    // Make the queue before anyone posts to it.
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    int code;
    if (!t->InitInstance()) {
        code = t->ExitInstance();
    } else {
        code = t->Run();
    }
    SetCurrentThreadObject(nullptr);
    if (t->m_bAutoDelete)
        delete t;
    return static_cast<DWORD>(code);
}

BOOL CWinThread::CreateThread(int priority, UINT stackSize)
{
    DWORD id = 0;
    HANDLE h = ::CreateThread(nullptr, stackSize, &ThreadStart, this, CREATE_SUSPENDED, &id);
    if (!h)
        return FALSE;
    m_hThread = h;
    m_nThreadID = id;
    SetThreadPriority(h, priority);
    ResumeThread(h);
    return TRUE;
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

CWinThread* AfxBeginThread(CWinThread* thread, int priority, UINT stackSize)
{
    if (!thread)
        return nullptr;
    if (!thread->CreateThread(priority, stackSize)) {
        delete thread;
        return nullptr;
    }
    return thread;
}

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName), m_hInstance(nullptr)
{
    m_bAutoDelete = FALSE;
    g_app = this;
}

CWinApp::~CWinApp()
{
    if (g_app == this)
        g_app = nullptr;
}

int CWinApp::ExitInstance()
{
    return m_exitCode;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : GetModuleHandleA(nullptr);
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    CWinApp* app = g_app;
    if (!app)
        return -1;
    app->m_hInstance = instance;
    app->m_nThreadID = GetCurrentThreadId();
    SetCurrentThreadObject(app);
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    int code;
    if (!app->InitInstance())
        code = app->ExitInstance();
    else
        code = app->Run();
    SetCurrentThreadObject(nullptr);
    return code;
}

int AfxMessageBox(const char* text, UINT type)
{
    CWinThread* t = AfxGetThread();
    HWND owner = t && t->m_pMainWnd ? t->m_pMainWnd->m_hWnd : nullptr;
    CWinApp* app = AfxGetApp();
    return MessageBoxA(owner, text, app && app->m_pszAppName ? app->m_pszAppName : "", type);
}
