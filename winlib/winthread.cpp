#include "winlib/winthread.h"

#include "winlib/document.h"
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
    : m_pMainWnd(nullptr), m_hThread(nullptr), m_nThreadID(0), m_bAutoDelete(TRUE), m_bWaitForInitInstance(TRUE),
      m_exitCode(0)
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
    return CWnd::WalkPreTranslateTree(msg);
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

namespace {
struct ThreadStartup {
    CWinThread* thread;
    HANDLE ready;
    BOOL ok;
};
}  // namespace

DWORD WINAPI CWinThread::ThreadStart(void* param)
{
    ThreadStartup* startup = static_cast<ThreadStartup*>(param);
    CWinThread* t = startup->thread;
    SetCurrentThreadObject(t);
    // Make the queue before anyone posts to it.
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    const BOOL waited = t->m_bWaitForInitInstance;
    if (!waited) {
        startup->ok = TRUE;
        SetEvent(startup->ready);  // the creator's startup record is gone after this
    }
    BOOL ok = t->InitInstance();
    if (waited) {
        startup->ok = ok;
        SetEvent(startup->ready);
    }
    int code = ok ? t->Run() : t->ExitInstance();
    SetCurrentThreadObject(nullptr);
    if (t->m_bAutoDelete && (ok || waited))
        delete t;
    return static_cast<DWORD>(code);
}

int CWinThread::StartThread(int priority, UINT stackSize)
{
    ThreadStartup startup = {this, CreateEventA(nullptr, TRUE, FALSE, nullptr), FALSE};
    if (!startup.ready)
        return 0;
    DWORD id = 0;
    HANDLE h = ::CreateThread(nullptr, stackSize, &ThreadStart, &startup, CREATE_SUSPENDED, &id);
    if (!h) {
        CloseHandle(startup.ready);
        return 0;
    }
    m_hThread = h;
    m_nThreadID = id;
    SetThreadPriority(h, priority);
    ResumeThread(h);
    // Wait until the thread has its queue and, unless it starts beside its creator, has run
    // InitInstance (then it may already be gone).
    WaitForSingleObject(startup.ready, INFINITE);
    CloseHandle(startup.ready);
    return startup.ok ? 1 : -1;
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostThreadMessageA(m_nThreadID, message, wParam, lParam);
}

CWinThread* AfxBeginThread(CWinThread* thread, int priority, UINT stackSize)
{
    if (!thread)
        return nullptr;
    const BOOL autoDelete = thread->m_bAutoDelete;
    switch (thread->StartThread(priority, stackSize)) {
    case 1:
        return thread;
    case 0:
        delete thread;
        return nullptr;
    default:
        // InitInstance failed: an auto-deleting object deletes itself as its thread ends.
        if (!autoDelete) {
            WaitForSingleObject(thread->m_hThread, INFINITE);
            delete thread;
        }
        return nullptr;
    }
}

CWinApp::CWinApp(const char* appName) : m_pszAppName(appName), m_hInstance(nullptr), m_nCmdShow(SW_SHOWNORMAL)
{
    m_bAutoDelete = FALSE;
    g_app = this;
}

CWinApp::~CWinApp()
{
    for (CDocTemplate* t : m_templates)
        delete t;
    m_templates.clear();
    if (g_app == this)
        g_app = nullptr;
}

int CWinApp::ExitInstance()
{
    return m_exitCode;
}

void CWinApp::AddDocTemplate(CDocTemplate* docTemplate)
{
    if (docTemplate)
        m_templates.push_back(docTemplate);
}

BOOL CWinApp::OnFileNew()
{
    return !m_templates.empty() && m_templates.front()->OpenDocumentFile(nullptr) != nullptr;
}

CWinApp* AfxGetApp()
{
    return g_app;
}

HINSTANCE AfxGetInstanceHandle()
{
    return g_app && g_app->m_hInstance ? g_app->m_hInstance : GetModuleHandleA(nullptr);
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    CWinApp* app = g_app;
    if (!app)
        return -1;
    app->m_hInstance = instance;
    app->m_nCmdShow = show;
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
