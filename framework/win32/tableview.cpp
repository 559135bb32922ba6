#include "framework/win32/tableview.h"

#include "engine/core/engine_clock.h"
#include "engine/input/input_manager.h"
#include "engine/render/render_geometry.h"
#include "engine/resource/resource_manager.h"
#include "engine/system/engine_host.h"
#include "engine/system/kestrix_system.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameframe.h"
#include "zel/zellog.h"

IMPLEMENT_DYNCREATE(CQZGameTableView, CGameTableView)

namespace {

// What the engine asks of its host: at cleanup the main frame's table view stops its timers; a
// debug command prints into the chat.
class FrameworkEngineHost : public EngineHostServices {
public:
    bool KillEngineTimers() override
    {
        CGameFrameWnd* frame = GetGameFrame();
        CQZGameTableView* view = frame ? dynamic_cast<CQZGameTableView*>(frame->GetTableView()) : nullptr;
        if (!view) return false;
        view->KillEngineTimers();
        return true;
    }
    void AppendChatText(const char* text) override
    {
        if (CGameApp* app = GetGameApp()) app->AppendChatText(text);
    }
};

FrameworkEngineHost g_engineHost;

int32_t X(LPARAM l)
{
    return static_cast<int16_t>(LOWORD(l));
}
int32_t Y(LPARAM l)
{
    return static_cast<int16_t>(HIWORD(l));
}

}  // namespace

CQZGameTableView::CQZGameTableView(UINT templateId)
    : CGameTableView(templateId), m_pEngine(nullptr), m_MouseInside(0), m_FrameTimerId(0), m_HoverTimerId(0),
      m_Running(0), m_EarlyScreenInit(0), m_ScreenSetUp(false), m_CleanedUp(false), m_FramePending(false),
      m_FirstPainted(false), m_FrameTicks(0)
{
}

CQZGameTableView::~CQZGameTableView() {}

void CQZGameTableView::SetEarlyScreenInit(int flag)
{
    if (!m_Running) m_EarlyScreenInit = flag;
}

bool CQZGameTableView::AttachEngine(KestrixSystem* scene)
{
    if (!scene) return false;
    if (!scene->CanAttach()) {
        // A half-kept engine would be started, painted and cleaned up without its set-up.
        ZelLog::Printf("the scene refused to be attached to the table view");
        m_pEngine = nullptr;
        return false;
    }
    m_pEngine = scene;
    SetEngineHostServices(&g_engineHost);
    scene->InitGameSet();
    scene->CustomizeGameSet();
    scene->InitSystem();
    return true;
}

void CQZGameTableView::KillEngineTimers()
{
    if (!m_hWnd) return;
    ::KillTimer(m_hWnd, m_FrameTimerId);
    if (m_HoverTimerId) ::KillTimer(m_hWnd, m_HoverTimerId);
}

void CQZGameTableView::StoreWindowOrigin()
{
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    m_pEngine->m_WindowLeft = r.left;
    m_pEngine->m_WindowTop = r.top;
}

void CQZGameTableView::SetUpScreen()
{
    if (!m_pEngine || m_Running || m_ScreenSetUp) return;
    RECT client;
    GetClientRect(&client);
    if (client.right > 0 && client.bottom > 0) {
        m_ClientWidth = client.right;
        m_ClientHeight = client.bottom;
    }
    int w = m_ClientWidth > 0 ? m_ClientWidth : 1;
    int h = m_ClientHeight > 0 ? m_ClientHeight : 1;
    HDC dc = ::GetWindowDC(m_hWnd);
    m_pEngine->InitScreen(dc, w, h);
    StoreWindowOrigin();
    m_pEngine->LoadCursors();
    m_pEngine->LoadResources();
    ::ReleaseDC(m_hWnd, dc);
    m_ScreenSetUp = true;
}

void CQZGameTableView::OnInitialUpdate()
{
    CGameTableView::OnInitialUpdate();
    if (m_EarlyScreenInit == 1) SetUpScreen();
}

void CQZGameTableView::StartEngine()
{
    if (!m_pEngine) return;
    if (m_Running) {
        ZelLog::Printf("the table view's loop runs already");
        return;
    }
    if (m_EarlyScreenInit == 0) SetUpScreen();
    // The engine keeps one clock mode, a plain millisecond count: its own frame interval then
    // decides the frame rate under a 1 ms window timer.
    if (GetClockMode() != 1) ZelLog::Printf("engine clock mode %d: driven as mode 1", GetClockMode());
    ::SetTimer(m_hWnd, m_FrameTimerId, 1, nullptr);
    m_HoverTimerId = ResourceManager::GetInstance()->AllocTimerId();
    ::SetTimer(m_hWnd, m_HoverTimerId, 100, nullptr);
    m_pEngine->OnGlobalInit();
    m_pEngine->OnGameStart();
    m_Running = 1;
    if (m_EarlyScreenInit == 1) m_pEngine->OnLayout();
    ZelLog::Printf("the table view's engine runs (hover timer %u)", static_cast<unsigned>(m_HoverTimerId));
}

void CQZGameTableView::FrameStep()
{
    ++m_FrameTicks;
    // Messages, the frame-due test and, for a due frame, OnFrame, the timed actions, Render and
    // the frame-time ring whose average the engine keeps.
    int32_t drawn = m_pEngine->RunFrameTick();
    // Only a drawn frame is painted: an idle table leaves the window (and the X server) alone.
    if (drawn != 2) return;
    m_FramePending = true;
    // Of the device rectangle, only what the frame changed: the window's paint copies the update
    // region, so a card gliding over the table repaints its own trail, not the whole table.
    m_pEngine->TakeChangedDeviceRects(&m_ChangedRects);
    for (const RectI& c : m_ChangedRects) {
        RECT r = {c.left, c.top, c.right, c.bottom};
        ::InvalidateRect(m_hWnd, &r, FALSE);
    }
}

void CQZGameTableView::HoverStep()
{
    POINT cursor;
    RECT window;
    ::GetCursorPos(&cursor);
    ::GetWindowRect(m_hWnd, &window);
    if (!PtInRect(&window, cursor)) {
        if (m_MouseInside) {
            m_MouseInside = 0;
            m_pEngine->OnMouseLeave();
        }
        return;
    }
    if (!m_MouseInside) {
        m_MouseInside = 1;
        m_pEngine->OnMouseEnter();
    }
    m_pEngine->OnHoverTimer(static_cast<uint32_t>(m_HoverTimerId));
}

bool CQZGameTableView::InputOpen() const
{
    return m_pEngine && !m_CleanedUp && m_pEngine->IsReady() && m_Running;
}

void CQZGameTableView::OnDraw(CDC* dc)
{
    if (!dc) return;
    if (!m_pEngine || m_CleanedUp || !m_Running) {
        // Until the engine's loop draws the table, its background colour.
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        HBRUSH brush = ::CreateSolidBrush(kTableViewBackColor);
        ::FillRect(dc->m_hDC, &client, brush);
        ::DeleteObject(brush);
        return;
    }
    m_pEngine->Paint(dc->m_hDC);
    if (m_FramePending && !m_FirstPainted) {
        // The moment the table first shows, in wall-clock milliseconds (the start-up benchmark
        // compares it with the hall's stamp of its enter data).
        m_FirstPainted = true;
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        long long ms = static_cast<long long>(
            ((static_cast<unsigned long long>(now.dwHighDateTime) << 32 | now.dwLowDateTime) - 116444736000000000ull) /
            10000);
        ZelLog::Printf("first table frame painted at %lld", ms);
    }
    m_FramePending = false;
}

BOOL CQZGameTableView::PreTranslateMessage(MSG* msg)
{
    if (msg->message >= WM_KEYFIRST && msg->message <= 0x108 && msg->hwnd != m_hWnd && m_hWnd) {
        ::SendMessageA(m_hWnd, msg->message, msg->wParam, msg->lParam);
        return FALSE;
    }
    return CGameTableView::PreTranslateMessage(msg);
}

LRESULT CQZGameTableView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const uint32_t flags = static_cast<uint32_t>(wParam);
    switch (message) {
    case WM_TABLE_ENTERED: StartEngine(); return 0;
    case WM_TIMER:
        if (!m_pEngine || m_CleanedUp) return 0;
        if (wParam == m_FrameTimerId && m_Running) FrameStep();
        else if (m_HoverTimerId && wParam == m_HoverTimerId) HoverStep();
        else m_pEngine->OnTimer(static_cast<uint32_t>(wParam));
        return 0;
    case WM_SETCURSOR:
        if (m_pEngine && !m_CleanedUp) {
            if (InputManager* input = m_pEngine->GetInputManager()) input->ApplyCursor();
            return FALSE;
        }
        break;
    case WM_SIZE: {
        CGameTableView::WindowProc(message, wParam, lParam);
        int w = LOWORD(lParam), h = HIWORD(lParam);
        // A minimised frame gives 0: the engine keeps its surfaces.
        if (m_pEngine && !m_CleanedUp && m_pEngine->IsReady() && w > 0 && h > 0) {
            HDC dc = ::GetDC(m_hWnd);
            m_pEngine->OnSize(dc, w, h);
            StoreWindowOrigin();
            if (m_Running) m_pEngine->OnLayout();
            ::ReleaseDC(m_hWnd, dc);
        }
        return 0;
    }
    case WM_MOVE:
        if (m_pEngine && !m_CleanedUp && m_pEngine->IsReady()) StoreWindowOrigin();
        break;
    case WM_DESTROY:
        if (m_pEngine && !m_CleanedUp) {
            m_CleanedUp = true;
            m_pEngine->CleanupSystem();
        }
        KillEngineTimers();
        if (GetEngineHostServices() == &g_engineHost) SetEngineHostServices(nullptr);
        break;
    case WM_MOUSEMOVE:
        if (InputOpen()) m_pEngine->OnMouseMove(flags, X(lParam), Y(lParam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (InputOpen()) m_pEngine->OnLButtonDown(flags, X(lParam), Y(lParam));
        break;
    case WM_LBUTTONUP:
        if (InputOpen()) m_pEngine->OnLButtonUp(flags, X(lParam), Y(lParam));
        return 0;
    case WM_RBUTTONDOWN:
        if (InputOpen()) m_pEngine->OnRButtonDown(flags, X(lParam), Y(lParam));
        return 0;
    case WM_RBUTTONUP:
        if (InputOpen()) m_pEngine->OnRButtonUp(flags, X(lParam), Y(lParam));
        return 0;
    case WM_MBUTTONDOWN:
        if (InputOpen()) m_pEngine->OnMButtonDown(flags, X(lParam), Y(lParam));
        return 0;
    case WM_MBUTTONUP:
        if (InputOpen()) m_pEngine->OnMButtonUp(flags, X(lParam), Y(lParam));
        return 0;
    case WM_MOUSEWHEEL:
        if (InputOpen())
            m_pEngine->OnMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), X(lParam), Y(lParam));
        return 0;
    case WM_KEYDOWN:
        if (InputOpen()) m_pEngine->OnKeyDown(static_cast<int32_t>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_KEYUP:
        if (InputOpen()) m_pEngine->OnKeyUp(static_cast<int32_t>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    }
    return CGameTableView::WindowProc(message, wParam, lParam);
}
