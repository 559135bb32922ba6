// Threads with a message loop and the application object. A CWinThread runs InitInstance, then
// its message loop until WM_QUIT, then ExitInstance; thread messages (no window) go to
// OnThreadMessage. The one CWinApp is the program's main thread; AfxWinMain runs it.
#pragma once
#include <windows.h>

#include <vector>

class CDocTemplate;
class CWnd;

class CWinThread {
public:
    CWinThread();
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    CWnd* m_pMainWnd;
    HANDLE m_hThread;
    DWORD m_nThreadID;
    BOOL m_bAutoDelete;  // the object deletes itself when its thread ends
    // TRUE (the default): AfxBeginThread returns once InitInstance has run, and reports its
    // failure. FALSE: it returns as soon as the thread's queue exists, and InitInstance runs on
    // beside the caller, as the class library's own threads start (a thread that makes windows
    // at its start then does so while its creator goes on). A failed InitInstance then ends the
    // thread, but the object stays for its creator, which still holds it.
    BOOL m_bWaitForInitInstance;

    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance();
    // The message loop; returns ExitInstance's result.
    virtual int Run();
    // First look at every message of the loop; true when it was handled.
    virtual BOOL PreTranslateMessage(MSG* msg);
    // A thread message (no window); true when it was handled.
    virtual BOOL OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) { return FALSE; }

    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam);

protected:
    int m_exitCode;

private:
    friend CWinThread* AfxBeginThread(CWinThread*, int, UINT);
    // 1 running, 0 not started, -1 InitInstance failed (the thread then ends by itself).
    int StartThread(int priority, UINT stackSize);
    static DWORD WINAPI ThreadStart(void* self);
};

// The thread object of the calling thread (set for the application and for threads started here).
CWinThread* AfxGetThread();
// Starts a thread object; null (the object deleted) when the thread cannot be made.
CWinThread* AfxBeginThread(CWinThread* thread, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0);

class CWinApp : public CWinThread {
public:
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;
    const char* m_pszAppName;
    HINSTANCE m_hInstance;
    int m_nCmdShow;  // the show command the program was started with
    int ExitInstance() override;

    // Document templates belong to the application, which deletes them with itself.
    void AddDocTemplate(CDocTemplate* docTemplate);
    // A new document of the first template (its frame and views); false when none could be made.
    BOOL OnFileNew();

private:
    std::vector<CDocTemplate*> m_templates;
};

CWinApp* AfxGetApp();
HINSTANCE AfxGetInstanceHandle();
// The program's main: initialises the application object and runs it.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
// A system box owned by the calling thread's main window, titled with the application's name.
int AfxMessageBox(const char* text, UINT type = MB_OK);
