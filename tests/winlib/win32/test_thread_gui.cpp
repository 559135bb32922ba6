// Threads, windows and dialog-less message dispatch of the class library.
#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "winlib/dc.h"
#include "winlib/winthread.h"
#include "winlib/wnd.h"

namespace {

LONG g_deleted = 0;
LONG g_exited = 0;

class FailingThread : public CWinThread {
public:
    BOOL InitInstance() override { return FALSE; }
    int ExitInstance() override
    {
        InterlockedIncrement(&g_exited);
        return 3;
    }
    ~FailingThread() override { InterlockedIncrement(&g_deleted); }
};

class CountingWnd : public CWnd {
public:
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_APP + 7) {
            ++hits;
            return 42 + static_cast<LRESULT>(w);
        }
        return CWnd::WindowProc(m, w, l);
    }
    void PostNcDestroy() override { destroyed = true; }
    int hits = 0;
    bool destroyed = false;
};

class WindowThread : public CWinThread {
public:
    BOOL InitInstance() override
    {
        if (!wnd.CreateEx(0, nullptr, "t", 0, 0, 0, 10, 10, nullptr, nullptr)) return FALSE;
        m_pMainWnd = &wnd;
        return TRUE;
    }
    BOOL OnThreadMessage(UINT m, WPARAM, LPARAM) override
    {
        if (m == WM_APP + 1) {
            InterlockedIncrement(&threadMessages);
            return TRUE;
        }
        if (m == WM_APP + 2) {
            wnd.DestroyWindow();  // the main window's end ends the thread
            return TRUE;
        }
        return FALSE;
    }
    CountingWnd wnd;
    volatile LONG threadMessages = 0;
};

}  // namespace

TEST(WinlibThread, FailedInitInstanceEndsAndDeletesOnce)
{
    EXPECT_EQ(AfxBeginThread(new FailingThread()), nullptr);
    // Until the thread has ended (the limit only catches a hang).
    for (const DWORD start = GetTickCount(); g_deleted == 0 && GetTickCount() - start < 60000;) Sleep(5);
    EXPECT_EQ(g_exited, 1);
    EXPECT_EQ(g_deleted, 1);
}

TEST(WinlibThread, ThreadMessagesAndMainWindow)
{
    WindowThread* t = new WindowThread();
    t->m_bAutoDelete = FALSE;
    ASSERT_EQ(AfxBeginThread(t), t);
    // The thread's queue exists as soon as AfxBeginThread returns.
    EXPECT_TRUE(t->PostThreadMessage(WM_APP + 1, 0, 0));
    EXPECT_TRUE(t->PostThreadMessage(WM_APP + 1, 0, 0));
    EXPECT_EQ(SendMessageA(t->wnd.m_hWnd, WM_APP + 7, 1, 0), 43);
    EXPECT_EQ(t->wnd.hits, 1);
    EXPECT_EQ(CWnd::FromHandlePermanent(t->wnd.m_hWnd), &t->wnd);
    HWND h = t->wnd.m_hWnd;
    t->PostThreadMessage(WM_APP + 2, 0, 0);
    ASSERT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(t->threadMessages, 2);
    EXPECT_TRUE(t->wnd.destroyed);
    EXPECT_EQ(t->wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
    delete t;
}

namespace {

// Starts beside its creator: its InitInstance waits until the creator lets it go on.
class BesideThread : public CWinThread {
public:
    explicit BesideThread(BOOL succeed) : m_succeed(succeed)
    {
        m_bWaitForInitInstance = FALSE;
        m_bAutoDelete = FALSE;
        m_go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~BesideThread() override { CloseHandle(m_go); }
    BOOL InitInstance() override
    {
        WaitForSingleObject(m_go, 5000);
        initDone = 1;
        return m_succeed;
    }
    BOOL OnThreadMessage(UINT m, WPARAM, LPARAM) override
    {
        if (m == WM_APP + 3) {
            seenAfterInit = initDone;
            PostQuitMessage(0);
            return TRUE;
        }
        return FALSE;
    }
    int ExitInstance() override
    {
        exited = 1;
        return CWinThread::ExitInstance();
    }
    HANDLE m_go;
    BOOL m_succeed;
    volatile LONG initDone = 0, seenAfterInit = -1, exited = 0;
};

}  // namespace

TEST(WinlibThread, AThreadThatStartsBesideItsCreatorRunsItsInitInstanceLater)
{
    // AfxBeginThread returns while InitInstance still waits; what is posted meanwhile is handled
    // after it.
    BesideThread* t = new BesideThread(TRUE);
    ASSERT_EQ(AfxBeginThread(t), t);
    EXPECT_EQ(t->initDone, 0);
    EXPECT_TRUE(t->PostThreadMessage(WM_APP + 3, 0, 0));
    SetEvent(t->m_go);
    ASSERT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(t->seenAfterInit, 1);
    delete t;

    // A failed InitInstance ends the thread; the object stays for its creator.
    BesideThread* failing = new BesideThread(FALSE);
    failing->m_bAutoDelete = TRUE;
    ASSERT_EQ(AfxBeginThread(failing), failing);
    SetEvent(failing->m_go);
    ASSERT_EQ(WaitForSingleObject(failing->m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(failing->exited, 1);
    delete failing;
}

TEST(WinlibWnd, SubclassedControlAndDefault)
{
    HWND edit = CreateWindowExA(0, "Edit", "abc", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
    CountingWnd w;
    ASSERT_TRUE(w.SubclassWindow(edit));
    EXPECT_FALSE(w.SubclassWindow(edit));
    char text[8] = {};
    GetWindowTextA(edit, text, sizeof text);  // passes through to the control's own procedure
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(w.SendMessage(WM_APP + 7, 0, 0), 42);
    EXPECT_EQ(w.UnsubclassWindow(), edit);
    EXPECT_EQ(SendMessageA(edit, WM_APP + 7, 0, 0), 0);
    DestroyWindow(edit);
}

namespace {

// Destroys itself from inside its own handler and deletes itself afterwards; the handler keeps
// using the object after the destroy call.
class SelfDeletingWnd : public CWnd {
public:
    explicit SelfDeletingWnd(int* deletions) : m_deletions(deletions) {}
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_APP + 9) {
            s_inHandler = true;
            DestroyWindow();
            m_afterDestroy = 5;  // still our object: the deletion waits for this handler
            s_inHandler = false;
            return m_afterDestroy;
        }
        return CWnd::WindowProc(m, w, l);
    }
    void PostNcDestroy() override
    {
        ++*m_deletions;
        s_deletedInHandler = s_deletedInHandler || s_inHandler;
        delete this;
    }
    static bool s_inHandler;
    static bool s_deletedInHandler;

private:
    int* m_deletions;
    int m_afterDestroy = 0;
};

bool SelfDeletingWnd::s_inHandler = false;
bool SelfDeletingWnd::s_deletedInHandler = false;

}  // namespace

TEST(WinlibWnd, DestroyedInsideItsOwnHandlerIsReleasedAfterIt)
{
    int deletions = 0;
    SelfDeletingWnd* w = new SelfDeletingWnd(&deletions);
    ASSERT_TRUE(w->CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HWND h = w->m_hWnd;
    EXPECT_EQ(SendMessageA(h, WM_APP + 9, 0, 0), 5);
    EXPECT_EQ(deletions, 1);
    EXPECT_FALSE(SelfDeletingWnd::s_deletedInHandler);
    EXPECT_FALSE(IsWindow(h));

    // Destroyed from outside: released at once.
    w = new SelfDeletingWnd(&deletions);
    ASSERT_TRUE(w->CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ::DestroyWindow(w->m_hWnd);
    EXPECT_EQ(deletions, 2);
}

namespace {

// A window object that owns its child window's object, as a pane owns its buttons. The child's
// handler closes the owner, whose object deletes itself, and the child with it, before that
// handler has returned. The owner lives in a buffer of its own that its deletion clears, so that
// anything written into the object after it (by the dispatch returning to the child) shows.
class OwnedChild : public CWnd {
public:
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override;
};

class ChildOwner : public CWnd {
public:
    static void* operator new(size_t size)
    {
        if (size > sizeof s_buffer) throw std::bad_alloc();
        return s_buffer;
    }
    static void operator delete(void* p)
    {
        memset(p, 0, sizeof s_buffer);
        ++s_deletions;
    }
    static bool Cleared()
    {
        for (unsigned char b : s_buffer)
            if (b) return false;
        return true;
    }
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_APP + 21) {
            DestroyWindow();
            return 3;
        }
        return CWnd::WindowProc(m, w, l);
    }
    void PostNcDestroy() override { delete this; }

    OwnedChild child;
    alignas(16) static unsigned char s_buffer[512];
    static int s_deletions;
};

alignas(16) unsigned char ChildOwner::s_buffer[512];
int ChildOwner::s_deletions = 0;

LRESULT OwnedChild::WindowProc(UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_APP + 20) {
        HWND owner = ::GetParent(m_hWnd);
        if (w) ::SendMessageA(owner, WM_APP + 21, 0, 0);  // the owner closes itself in its handler
        else ::DestroyWindow(owner);                       // the child closes the owner
        return 7;  // the object is gone: nothing of it is touched from here on
    }
    return CWnd::WindowProc(m, w, l);
}

}  // namespace

TEST(WinlibWnd, ChildDeletedWithItsOwnerInsideItsHandlerIsLeftAlone)
{
    for (WPARAM throughOwner : {0, 1}) {
        SCOPED_TRACE(throughOwner ? "the owner closes itself" : "the child closes the owner");
        ChildOwner::s_deletions = 0;
        ChildOwner* owner = new ChildOwner();
        ASSERT_TRUE(owner->CreateEx(0, nullptr, "", WS_POPUP, 0, 0, 20, 20, nullptr, nullptr));
        HWND h = owner->m_hWnd;
        ASSERT_TRUE(owner->child.CreateEx(0, nullptr, "", WS_CHILD, 0, 0, 5, 5, h, reinterpret_cast<HMENU>(1)));
        HWND child = owner->child.m_hWnd;
        EXPECT_EQ(SendMessageA(child, WM_APP + 20, throughOwner, 0), 7);
        EXPECT_EQ(ChildOwner::s_deletions, 1);
        EXPECT_TRUE(ChildOwner::Cleared());
        EXPECT_FALSE(IsWindow(h));
        EXPECT_FALSE(IsWindow(child));
    }
}
