// The frame window, the form view base, the engine host view and the notification sink in real
// windows: the skin library's calls, the engine's start on 0x85B1 with its timers, input only
// while the engine runs, each key once, an engine that refuses to be attached, the table clock,
// client sizes, the sink's length checks and the notice blocks' lifetime.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/engine_clock.h"
#include "framework/halllink.h"
#include "framework/notifyrecords.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameframe.h"
#include "framework/win32/notifysink.h"
#include "framework/win32/tableview.h"
#include "engine/system/kestrix_system.h"
#include "zel/zelframe.h"

namespace {

class TestScene : public KestrixSystem {
public:
    int32_t CanAttach() override { return refuse ? 0 : 1; }
    void OnGlobalInit() override { calls.push_back("global"); }
    void OnGameStart() override { calls.push_back("start"); }
    void OnLayout() override { ++layouts; }
    void OnCleanup() override { ++cleanups; }
    void OnTimer(uint32_t id) override
    {
        if (id == 1000) ++clockTicks;
    }
    void OnKeyDown(int32_t key, int32_t repeat, uint32_t flags) override
    {
        ++keys;
        KestrixSystem::OnKeyDown(key, repeat, flags);
    }
    void OnMouseMove(uint32_t flags, int32_t x, int32_t y) override
    {
        ++moves;
        KestrixSystem::OnMouseMove(flags, x, y);
    }
    int32_t OnSize(void* dc, int32_t w, int32_t h) override
    {
        lastWidth = w;
        return KestrixSystem::OnSize(dc, w, h);
    }
    bool refuse = false;
    std::vector<std::string> calls;
    int layouts = 0, cleanups = 0, clockTicks = 0, keys = 0, moves = 0, lastWidth = 0;
};

TestScene* g_scene = nullptr;

class TestFrame : public CGameFrameWnd {
    DECLARE_DYNCREATE(TestFrame)
public:
    CGameTableView* GetTableView() override { return dynamic_cast<CGameTableView*>(GetActiveView()); }
    CQZGameTableView* Table() { return dynamic_cast<CQZGameTableView*>(GetActiveView()); }
    BOOL OnCreateClient(CREATESTRUCTA* cs, CCreateContext* context) override
    {
        if (!CGameFrameWnd::OnCreateClient(cs, context)) return FALSE;
        CQZGameTableView* view =
            dynamic_cast<CQZGameTableView*>(FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST)));
        if (!view) return FALSE;
        SetActiveView(view);
        view->SetEarlyScreenInit(1);
        attached = view->AttachEngine(g_scene);
        return TRUE;
    }
    bool attached = false;
};
IMPLEMENT_DYNCREATE(TestFrame, CGameFrameWnd)

class TestApp : public CGameApp {
public:
    TestApp() : CGameApp("dovifw", 21422, 3, 4) {}
};
TestApp g_app;

UINT g_hallMessage = 0;
LPARAM g_hallValue = 0;
LRESULT CALLBACK HallProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == kHallMsgPassValue) {
        g_hallMessage = m;
        g_hallValue = l;
        return 0;
    }
    return DefWindowProcA(h, m, w, l);
}

HWND g_hall = nullptr;

void Pump(DWORD ms)
{
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!CWnd::WalkPreTranslateTree(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
}

TestFrame* MakeFrame(TestScene* scene, CSingleDocTemplate** keep)
{
    if (!g_hall) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = HallProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "FwFrameTestHall";
        RegisterClassA(&wc);
        g_hall = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        std::string line = "7|srv|12|" + std::to_string(reinterpret_cast<intptr_t>(g_hall)) + "|5|1001|3|2|0";
        g_app.ParseCommandLineText(line.c_str());
    }
    g_scene = scene;
    *keep =
        new CSingleDocTemplate(151, RUNTIME_CLASS(CGameDoc), RUNTIME_CLASS(TestFrame), RUNTIME_CLASS(CQZGameTableView));
    CDocument* doc = (*keep)->OpenDocumentFile(nullptr, FALSE);
    if (!doc || doc->Views().empty()) return nullptr;
    TestFrame* frame = dynamic_cast<TestFrame*>(dynamic_cast<CView*>(doc->Views()[0])->GetParentFrame());
    frame->ShowWindow(SW_SHOW);
    MoveWindow(frame->m_hWnd, 0, 0, 640, 480, TRUE);
    g_app.m_pMainWnd = frame;
    return frame;
}

std::string SkinTrace()
{
    HMODULE skin = GetModuleHandleA("lqSkin.dll");
    typedef int(WINAPI * TraceFn)(char*, int);
    TraceFn trace =
        skin ? reinterpret_cast<TraceFn>(reinterpret_cast<void (*)()>(GetProcAddress(skin, "SkinLayerTrace")))
             : nullptr;
    if (!trace) return std::string();
    std::vector<char> text(32 * 1024);
    trace(text.data(), static_cast<int>(text.size()));
    return text.data();
}

}  // namespace

TEST(FwFrame, EngineHostRunsOnTheTableEnteredMessage)
{
    SetEngineClockSource([] { return static_cast<uint32_t>(GetTickCount()); });
    TestScene scene;
    CSingleDocTemplate* t = nullptr;
    TestFrame* frame = MakeFrame(&scene, &t);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->attached);
    CQZGameTableView* view = frame->Table();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetEngine(), &scene);

    // The skin library dressed the frame when it was created.
    EXPECT_EQ(reinterpret_cast<intptr_t>(GetPropA(frame->m_hWnd, "lqSkin.frame")), 128);
    char frameText[32];
    snprintf(frameText, sizeof frameText, "frame %p 128 -> 1", static_cast<void*>(frame->m_hWnd));
    EXPECT_NE(SkinTrace().find(frameText), std::string::npos);

    // Screen set up early; before 0x85B1 nothing runs and no input reaches the scene.
    EXPECT_TRUE(scene.IsReady());
    SetFocus(view->m_hWnd);
    PostMessageA(view->m_hWnd, WM_KEYDOWN, 'A', 1);
    PostMessageA(view->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    Pump(100);
    EXPECT_EQ(scene.keys, 0);
    EXPECT_EQ(scene.moves, 0);
    EXPECT_EQ(view->FrameTicks(), 0u);
    EXPECT_TRUE(scene.calls.empty());

    view->SendMessage(WM_TABLE_ENTERED);
    std::vector<std::string> want = {"global", "start"};
    EXPECT_EQ(scene.calls, want);
    EXPECT_EQ(scene.layouts, 1);  // early set-up: the layout follows the start
    EXPECT_TRUE(view->IsRunning());
    EXPECT_GE(view->GetHoverTimerId(), 19840323u);
    view->SendMessage(WM_TABLE_ENTERED);  // a second start changes nothing
    EXPECT_EQ(scene.calls.size(), 2u);
    Pump(300);
    EXPECT_GT(view->FrameTicks(), 10u);

    // A key for the view reaches the scene once (the view does not also send it to itself).
    SetFocus(view->m_hWnd);
    PostMessageA(view->m_hWnd, WM_KEYDOWN, 'B', 1);
    PostMessageA(view->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    Pump(50);
    EXPECT_EQ(scene.keys, 1);
    EXPECT_EQ(scene.moves, 1);

    // A resize reaches the engine, and the running loop lays out again.
    int layouts = scene.layouts;
    MoveWindow(frame->m_hWnd, 0, 0, 700, 500, TRUE);
    RECT client;
    view->GetClientRect(&client);
    EXPECT_EQ(scene.lastWidth, client.right);
    EXPECT_EQ(view->GetClientWidth(), client.right);
    EXPECT_GT(scene.layouts, layouts);
    // A minimised size (0) leaves the stored size and the engine alone.
    view->SendMessage(WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(view->GetClientWidth(), client.right);
    EXPECT_EQ(scene.lastWidth, client.right);

    // The table clock: one timer however often it is started; the scene gets its ticks.
    int first = view->StartClock();
    int second = view->StartClock();
    EXPECT_NE(second, 0);
    EXPECT_EQ(g_app.IsTableClockRunning(), second);
    (void)first;
    Pump(1150);
    EXPECT_EQ(scene.clockTicks, 1);
    view->StopClock();
    EXPECT_EQ(g_app.IsTableClockRunning(), 0);

    // The form view base: no erasing, edges one pixel under the splitter bars.
    EXPECT_EQ(view->SendMessage(WM_ERASEBKGND, 0, 0), TRUE);
    SetWindowPos(view->m_hWnd, nullptr, 10, 10, 100, 100, SWP_NOZORDER);
    RECT r;
    GetWindowRect(view->m_hWnd, &r);
    MapWindowPoints(nullptr, frame->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 9);
    EXPECT_EQ(r.right - r.left, 102);
    // Hiding a child goes through the skin library first; showing does not.
    HWND child =
        CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, view->m_hWnd, nullptr, nullptr, nullptr);
    EXPECT_TRUE(view->ShowChildWindow(child, SW_HIDE));
    EXPECT_NE(GetPropA(child, "lqSkin.released"), nullptr);
    RemovePropA(child, "lqSkin.released");
    EXPECT_FALSE(view->ShowChildWindow(child, SW_SHOW));
    EXPECT_EQ(GetPropA(child, "lqSkin.released"), nullptr);

    // The end: the engine is cleaned up once, which stops the view's timers.
    frame->DestroyWindow();
    g_app.m_pMainWnd = nullptr;
    EXPECT_EQ(scene.cleanups, 1);
    delete t;
}

TEST(FwFrame, ARefusedEngineIsNotKept)
{
    TestScene scene;
    scene.refuse = true;
    CSingleDocTemplate* t = nullptr;
    TestFrame* frame = MakeFrame(&scene, &t);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->attached);
    CQZGameTableView* view = frame->Table();
    EXPECT_EQ(view->GetEngine(), nullptr);
    EXPECT_FALSE(scene.IsReady());
    view->SendMessage(WM_TABLE_ENTERED);
    SetFocus(view->m_hWnd);
    PostMessageA(view->m_hWnd, WM_KEYDOWN, 'A', 1);
    Pump(100);
    EXPECT_TRUE(scene.calls.empty());
    EXPECT_EQ(scene.keys, 0);
    EXPECT_EQ(view->FrameTicks(), 0u);
    frame->DestroyWindow();
    g_app.m_pMainWnd = nullptr;
    EXPECT_EQ(scene.cleanups, 0);  // nothing half set up is ended either
    delete t;
}

TEST(FwFrame, SinkReadsOnlyWithinTheRecord)
{
    TestScene scene;
    CSingleDocTemplate* t = nullptr;
    TestFrame* frame = MakeFrame(&scene, &t);
    ASSERT_NE(frame, nullptr);
    GameUserInfo& me = g_app.Users().Player(2);
    memset(&me, 0, sizeof me);
    me.userId = 1001;
    me.chair = 2;
    me.tableNo = 3;
    CGameNotifySink sink;

    std::vector<uint8_t> score(kScoreItemsOffset + kScoreItemSize, 0);
    ZelPutInt(score.data(), 1000000);  // far more items than the record holds
    ZelPutInt(score.data() + 20, 1001);
    ZelPutInt(score.data() + 28, 77);
    memcpy(score.data() + 40, "abcdefghijklmnopqrstuvwxyz012345", 32);
    EXPECT_EQ(sink.OnNotify(kNotifyScoreUpdate, score.data(), static_cast<int32_t>(score.size())), 1);
    EXPECT_EQ(me.score, 77);
    EXPECT_STREQ(me.levelText, "abcdefghijklmno");
    // One byte short of the item's start: dropped, nothing read.
    ZelPutInt(score.data() + 28, 88);
    EXPECT_EQ(sink.OnNotify(kNotifyScoreUpdate, score.data(), 19), 0);
    EXPECT_EQ(me.score, 77);
    EXPECT_EQ(sink.OnNotify(kNotifyScoreUpdate, nullptr, 100), 0);
    EXPECT_EQ(sink.OnNotify(211999, score.data(), 20), 0);

    // 211025 posts exactly that value to the hall, with the frame.
    uint8_t pass[4];
    ZelPutInt(pass, 4242);
    EXPECT_EQ(sink.OnNotify(kNotifyPassToHall, pass, 4), 1);
    Pump(50);
    EXPECT_EQ(g_hallMessage, kHallMsgPassValue);
    EXPECT_EQ(g_hallValue, 4242);

    // A player sitting down on a chair outside the table changes no record.
    std::vector<uint8_t> wire(kUserWireSize, 0);
    ZelPutInt(wire.data(), 9009);
    ZelPutInt(wire.data() + 16, 8);
    EXPECT_EQ(sink.OnNotify(kNotifyPlayerEnter, wire.data(), kUserWireSize), 0);
    EXPECT_EQ(g_app.FindUser(9009), nullptr);
    ZelPutInt(wire.data() + 16, 5);
    EXPECT_EQ(sink.OnNotify(kNotifyPlayerEnter, wire.data(), kUserWireSize), 1);
    ASSERT_NE(g_app.FindUser(9009), nullptr);
    // While the table clock runs nobody sits down or leaves.
    frame->Table()->StartClock();
    ZelPutInt(wire.data(), 9010);
    ZelPutInt(wire.data() + 16, 6);
    EXPECT_EQ(sink.OnNotify(kNotifyPlayerEnter, wire.data(), kUserWireSize), 0);
    EXPECT_EQ(g_app.FindUser(9010), nullptr);
    frame->Table()->StopClock();
    // A leave whose table differs from the record's changes nothing.
    std::vector<uint8_t> leave(32, 0);
    ZelPutInt(leave.data(), 9009);
    ZelPutInt(leave.data() + 4, 5);
    ZelPutInt(leave.data() + 28, 4);
    EXPECT_EQ(sink.OnNotify(kNotifyPlayerLeave, leave.data(), 32), 0);
    EXPECT_NE(g_app.FindUser(9009), nullptr);
    ZelPutInt(leave.data() + 28, g_app.FindUser(9009)->tableNo);
    EXPECT_EQ(sink.OnNotify(kNotifyPlayerLeave, leave.data(), 32), 1);
    EXPECT_EQ(g_app.FindUser(9009), nullptr);

    // 211000 clears the frame's close-after-player-exit flag.
    EXPECT_EQ(frame->GetCloseAfterPlayerExit(), 1);
    EXPECT_EQ(sink.OnNotify(kNotifyPlayerQuit, nullptr, 0), 0);  // no record at all is dropped
    EXPECT_EQ(sink.OnNotify(kNotifyPlayerQuit, pass, 0), 1);
    EXPECT_EQ(frame->GetCloseAfterPlayerExit(), 0);

    frame->DestroyWindow();
    g_app.m_pMainWnd = nullptr;
    delete t;
}

TEST(FwFrame, NoticeBlocksAreFreedAndForeignOnesDropped)
{
    TestScene scene;
    CSingleDocTemplate* t = nullptr;
    TestFrame* frame = MakeFrame(&scene, &t);
    ASSERT_NE(frame, nullptr);
    // A room block whose notice web root is a closed port of this machine.
    std::vector<uint8_t> enter(444 + 176, 0);
    strcpy(reinterpret_cast<char*>(enter.data() + 148), "127.0.0.1:1");
    g_app.ApplyEnterData(enter.data(), enter.size());
    frame->StartNoticeDownload();
    EXPECT_EQ(frame->NoticeBlockCount(), 1u);
    // A made-up block in the message is never followed.
    frame->SendMessage(0x8617, 0x12345678, 0);
    EXPECT_EQ(frame->NoticeBlockCount(), 1u);
    for (int i = 0; i < 2400 && frame->NoticeBlockCount(); ++i) Pump(25);  // the limit only catches a hang
    EXPECT_EQ(frame->NoticeBlockCount(), 0u);  // handled and freed
    // A download still running when the frame goes: its block outlives the frame.
    frame->StartNoticeDownload();
    frame->DestroyWindow();
    g_app.m_pMainWnd = nullptr;
    Sleep(1500);
    delete t;
}
