// The sliding notice popup on the desktop: its places step by step while it rises, stays and
// sinks, the hooks, the gradient on the screen, two popups side by side, a slide-out in the
// middle of rising, and the object deleting itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <vector>

#include "controls_gui_util.h"
#include "controls_test_res.h"
#include "framework/controls/win32/noticepopupdlg.h"

using namespace controlstest;

namespace {

int g_deleted = 0;
std::vector<RECT> g_places;

class TestPopup : public CNoticePopupDlg {
public:
    std::vector<int> hooks;
    // The window's place after every slide step, in order (kept past the popup's end).
    std::vector<RECT>& places = g_places;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        HWND self = m_hWnd;
        LRESULT r = CNoticePopupDlg::WindowProc(m, w, l);
        RECT now;
        if (m == WM_TIMER && IsWindow(self) && IsWindowVisible(self) && GetWindowRect(self, &now) &&
            (places.empty() || places.back().top != now.top))
            places.push_back(now);
        return r;
    }
    ~TestPopup() override { ++g_deleted; }
    void OnSlideInHalf() override { hooks.push_back(1); }
    void OnSlideInDone() override { hooks.push_back(2); }
    void OnSlideOutTwoThirds() override { hooks.push_back(3); }
    void OnSlideOutHalf() override { hooks.push_back(4); }
};

RECT WorkArea()
{
    RECT r;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// Watches the popup's window until it is gone; the distinct heights it showed, in order.
std::vector<int> Watch(HWND w, int timeoutMs, std::vector<RECT>* places = nullptr)
{
    std::vector<int> heights;
    DWORD end = GetTickCount() + static_cast<DWORD>(timeoutMs);
    while (IsWindow(w) && static_cast<int>(end - GetTickCount()) > 0) {
        RECT r;
        if (IsWindowVisible(w) && GetWindowRect(w, &r)) {
            int h = r.bottom - r.top;
            if (heights.empty() || heights.back() != h) {
                heights.push_back(h);
                if (places) places->push_back(r);
            }
        }
        Pump(2);
    }
    return heights;
}

}  // namespace

TEST(NoticePopup, RisesStaysSinksAndDeletesItself)
{
    const RECT work = WorkArea();
    TestPopup* popup = new TestPopup;
    EXPECT_EQ(popup->m_nLeft, work.right - 250 - 10 * CNoticePopupDlg::s_nOpenCount);
    popup->SetGradientColor(RGB(40, 80, 160));
    popup->SetShowSeconds(1);
    const int deletedBefore = g_deleted;
    g_places.clear();
    ASSERT_TRUE(popup->Popup(IDD_TEST_POPUP, nullptr, nullptr));
    EXPECT_EQ(CNoticePopupDlg::s_nOpenCount, 1);
    HWND w = popup->m_hWnd;
    // Shown fully: wait for the end of the rise, then look at the gradient.
    ASSERT_TRUE(PumpUntil([&] { return popup->hooks.size() >= 2; }, 5000));
    std::vector<int> heights;
    for (const RECT& r : popup->places) {
        heights.push_back(r.bottom - r.top);
        EXPECT_EQ(r.bottom, work.bottom);  // always standing on the work area's bottom
        EXPECT_EQ(r.right - r.left, 240);
    }
    ASSERT_FALSE(heights.empty());
    EXPECT_EQ(heights.front(), 5);
    EXPECT_EQ(heights.back(), 115);  // 23 steps of 5: the last step does not move the window
    EXPECT_EQ(heights.size(), 23u);
    ASSERT_EQ(popup->hooks.size(), 2u);
    EXPECT_EQ(popup->hooks[1], 2);  // slid in

    Pump(60);
    Shot shot = Capture(w);
    ASSERT_GT(shot.h, 100);
    EXPECT_EQ(shot.Ref(200, 10), RGB(40, 80, 160));  // the upper half in the gradient colour
    EXPECT_EQ(shot.Ref(200, 50), RGB(40, 80, 160));
    COLORREF low = shot.Ref(200, shot.h - 2);
    EXPECT_GT(GetRValue(low), 230);  // fading to white at the bottom
    COLORREF mid = shot.Ref(200, shot.h * 3 / 4);
    EXPECT_GT(GetRValue(mid), 40);
    EXPECT_LT(GetRValue(mid), 230);

    // After the show time it sinks and is gone: 115 again, then down to 5 in steps of 5.
    g_places.clear();
    Watch(w, 4000);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(g_deleted, deletedBefore + 1);
    EXPECT_EQ(CNoticePopupDlg::s_nOpenCount, 0);
    ASSERT_FALSE(g_places.empty());
    EXPECT_EQ(g_places.front().bottom - g_places.front().top, 115);
    EXPECT_EQ(g_places.back().bottom - g_places.back().top, 5);
    EXPECT_EQ(g_places.size(), 23u);
}

TEST(NoticePopup, TwoPopupsStandSideBySideAndOneCanSlideOutEarly)
{
    const RECT work = WorkArea();
    TestPopup* a = new TestPopup;
    ASSERT_TRUE(a->Popup(IDD_TEST_POPUP, nullptr, nullptr));
    TestPopup* b = new TestPopup;
    EXPECT_EQ(b->m_nLeft, a->m_nLeft - 10);
    ASSERT_TRUE(b->Popup(IDD_TEST_POPUP, nullptr, nullptr));
    HWND wa = a->m_hWnd, wb = b->m_hWnd;
    EXPECT_EQ(CNoticePopupDlg::s_nOpenCount, 2);
    // Sink both while they are still rising: each turns back from where it stands.
    RECT r = {};
    ASSERT_TRUE(PumpUntil(
        [&] {
            GetWindowRect(wa, &r);
            return IsWindowVisible(wa) && r.bottom - r.top >= 30;
        },
        5000));
    a->SlideOut();
    b->SlideOut();
    const int risen = r.bottom - r.top;
    EXPECT_LT(risen, 100);
    std::vector<int> heights = Watch(wa, 2000);
    Watch(wb, 2000);
    EXPECT_FALSE(IsWindow(wa));
    EXPECT_FALSE(IsWindow(wb));
    ASSERT_FALSE(heights.empty());
    EXPECT_LE(heights.front(), risen);
    EXPECT_EQ(CNoticePopupDlg::s_nOpenCount, 0);
    // With both gone the next one takes the first one's place.
    TestPopup* c = new TestPopup;
    EXPECT_EQ(c->m_nLeft, work.right - 250);
    c->SetSize(160, 80);
    c->SetLeft(100);
    c->MoveUpBy(30);
    ASSERT_TRUE(c->Popup(IDD_TEST_POPUP, nullptr, nullptr));
    HWND wc = c->m_hWnd;
    std::vector<RECT> places;
    DWORD until = GetTickCount() + 1000;
    while (GetTickCount() < until && c->hooks.empty()) Pump(5);
    GetWindowRect(wc, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, work.bottom - 30);
    c->SlideOut();
    Watch(wc, 2000);
    EXPECT_FALSE(IsWindow(wc));
}
