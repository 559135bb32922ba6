// Window creation: a window made by CreateEx reaches its object from its first message on.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "winlib/wnd.h"

namespace {

// Records the messages its window sends it, and what it could see of itself while it did.
class RecordingWnd : public CWnd {
public:
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        messages.push_back(m);
        if (m == WM_NCCREATE) {
            handleAtNcCreate = m_hWnd;
            foundAtNcCreate = FromHandlePermanent(m_hWnd) == this;
        }
        if (m == WM_SIZE && firstSize.cx == 0) firstSize = {LOWORD(l), HIWORD(l)};
        if (m == WM_CREATE) {
            if (refuseCreate) return -1;
            if (child && !child->CreateEx(0, nullptr, "child", WS_CHILD | WS_VISIBLE, 0, 0, 20, 10, m_hWnd,
                                          reinterpret_cast<HMENU>(7)))
                return -1;
        }
        return CWnd::WindowProc(m, w, l);
    }
    void PostNcDestroy() override { ++ncDestroyed; }

    size_t IndexOf(UINT m) const
    {
        for (size_t i = 0; i < messages.size(); ++i) {
            if (messages[i] == m) return i;
        }
        return messages.size();
    }

    std::vector<UINT> messages;
    HWND handleAtNcCreate = nullptr;
    bool foundAtNcCreate = false;
    SIZE firstSize = {0, 0};
    bool refuseCreate = false;
    RecordingWnd* child = nullptr;
    int ncDestroyed = 0;
};

void ExpectCreationSeen(const RecordingWnd& w, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_FALSE(w.messages.empty());
    // Nothing before the creation messages is lost: the first one is the size query or
    // WM_NCCREATE itself.
    EXPECT_TRUE(w.messages[0] == WM_GETMINMAXINFO || w.messages[0] == WM_NCCREATE) << w.messages[0];
    EXPECT_LT(w.IndexOf(WM_NCCREATE), w.IndexOf(WM_CREATE));
    EXPECT_LT(w.IndexOf(WM_CREATE), w.messages.size());
    EXPECT_EQ(w.handleAtNcCreate, w.m_hWnd);
    EXPECT_TRUE(w.foundAtNcCreate);
}

}  // namespace

TEST(WinlibCreate, LibraryWindowsSeeTheirFirstMessages)
{
    // A popup gets its first WM_SIZE while it is made.
    RecordingWnd popup;
    ASSERT_TRUE(popup.CreateEx(0, nullptr, "popup", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr));
    ExpectCreationSeen(popup, "popup");
    EXPECT_LT(popup.IndexOf(WM_CREATE), popup.IndexOf(WM_SIZE));
    EXPECT_EQ(popup.firstSize.cx, 64);
    EXPECT_EQ(popup.firstSize.cy, 48);
    EXPECT_FALSE(popup.CreateEx(0, nullptr, "again", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));

    // An overlapped frame gets it when it is first shown; the object is there for that too.
    RecordingWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW, 0, 0, 200, 150, nullptr, nullptr));
    ExpectCreationSeen(frame, "frame");
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    EXPECT_LT(frame.IndexOf(WM_SIZE), frame.messages.size());
    RECT client;
    frame.GetClientRect(&client);
    EXPECT_EQ(frame.firstSize.cx, client.right);
    EXPECT_EQ(frame.firstSize.cy, client.bottom);

    // A message-only window as well.
    RecordingWnd hidden;
    ASSERT_TRUE(hidden.CreateEx(0, nullptr, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr));
    ExpectCreationSeen(hidden, "message-only");
    popup.DestroyWindow();
    frame.DestroyWindow();
    hidden.DestroyWindow();
    EXPECT_EQ(popup.ncDestroyed + frame.ncDestroyed + hidden.ncDestroyed, 3);
}

TEST(WinlibCreate, WindowsOfOtherClassesKeepTheirOwnProcedure)
{
    RecordingWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    RecordingWnd button;
    ASSERT_TRUE(button.CreateEx(0, "Button", "press", WS_CHILD | BS_PUSHBUTTON, 0, 0, 50, 20, parent.m_hWnd,
                                reinterpret_cast<HMENU>(3)));
    ExpectCreationSeen(button, "button");
    char text[16] = {};
    GetWindowTextA(button.m_hWnd, text, sizeof text);  // the button's own procedure stored it
    EXPECT_STREQ(text, "press");
    EXPECT_EQ(GetDlgCtrlID(button.m_hWnd), 3);
    parent.DestroyWindow();  // takes the child with it
    EXPECT_EQ(button.m_hWnd, nullptr);
    EXPECT_EQ(button.ncDestroyed, 1);
}

TEST(WinlibCreate, ChildMadeDuringItsParentsCreation)
{
    RecordingWnd parent;
    RecordingWnd child;
    parent.child = &child;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
    ExpectCreationSeen(parent, "parent");
    ExpectCreationSeen(child, "child");
    EXPECT_EQ(GetParent(child.m_hWnd), parent.m_hWnd);
    EXPECT_EQ(CWnd::FromHandlePermanent(child.m_hWnd), &child);
    EXPECT_EQ(CWnd::FromHandlePermanent(parent.m_hWnd), &parent);
    EXPECT_EQ(child.firstSize.cx, 20);
    parent.DestroyWindow();
    EXPECT_EQ(child.ncDestroyed, 1);
}

TEST(WinlibCreate, RefusedCreationLeavesNoWindowAndEndsTheObjectOnce)
{
    RecordingWnd w;
    w.refuseCreate = true;
    EXPECT_FALSE(w.CreateEx(0, nullptr, "no", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(w.ncDestroyed, 1);
    EXPECT_LT(w.IndexOf(WM_NCDESTROY), w.messages.size());

    // The object can make a window afterwards, and an unrelated window made later is not taken.
    w.refuseCreate = false;
    w.messages.clear();
    ASSERT_TRUE(w.CreateEx(0, nullptr, "yes", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    HWND plain = CreateWindowExA(0, kWinlibWndClass, "", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
    DestroyWindow(plain);
    w.DestroyWindow();
}

TEST(WinlibHandles, ObjectsAreFoundByHandleFromAnyThreadUntilTheirWindowGoes)
{
    RecordingWnd a, b;
    ASSERT_TRUE(a.CreateEx(0, nullptr, "a", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    ASSERT_TRUE(b.CreateEx(0, nullptr, "b", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(a.m_hWnd), &a);
    EXPECT_EQ(CWnd::FromHandlePermanent(b.m_hWnd), &b);
    EXPECT_EQ(CWnd::FromHandlePermanent(nullptr), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(GetDesktopWindow()), nullptr);
    CWnd* seen = nullptr;
    std::thread other([&] { seen = CWnd::FromHandlePermanent(a.m_hWnd); });
    other.join();
    EXPECT_EQ(seen, &a);
    const HWND gone = a.m_hWnd;
    a.DestroyWindow();
    EXPECT_EQ(CWnd::FromHandlePermanent(gone), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(b.m_hWnd), &b);
    b.DestroyWindow();
}

TEST(WinlibHandles, AnObjectWhoseWindowWentBehindItsBackLeavesNoEntry)
{
    HWND gone = nullptr;
    {
        RecordingWnd w;
        ASSERT_TRUE(w.CreateEx(0, nullptr, "w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
        gone = w.m_hWnd;
        // Someone puts a plain procedure back: the window's last message never reaches the object.
        SetWindowLongPtrA(gone, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcA));
        DestroyWindow(gone);
        EXPECT_EQ(w.ncDestroyed, 0);
    }
    EXPECT_EQ(CWnd::FromHandlePermanent(gone), nullptr);
}
