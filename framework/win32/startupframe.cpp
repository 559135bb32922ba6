#include "framework/win32/startupframe.h"

#include <vector>

#include "framework/halllink.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameconnection.h"
#include "zel/zelposted.h"
#include "zel/win32/zelconnection.h"
#include "zel/zellog.h"

namespace {
const UINT_PTR kHallWatchTimer = 1;
const UINT_PTR kCloseTimer = 4;
}  // namespace

CStartupFrame::CStartupFrame() : m_entered(false), m_closing(false), m_enterStep(0) {}

BOOL CStartupFrame::Create(const char* title)
{
    if (!CreateEx(0, nullptr, title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr, nullptr))
        return FALSE;
    SetTimer(kHallWatchTimer, 1000);
    GetGameApp()->RegisterMainFrame(m_hWnd);
    return TRUE;
}

void CStartupFrame::OnCopyData(HWND sender, const COPYDATASTRUCT* data)
{
    CGameApp* app = GetGameApp();
    std::vector<uint8_t> plain;
    if (!app->DecryptHallCopyData(sender, data, plain))
        return;
    switch (data->dwData) {
    case kHallDataEnter:
        if (app->ApplyEnterData(plain.data(), plain.size()) && m_enterStep < 3) {
            m_enterStep = 1;
            PostMessage(WM_FRAME_ENTER_DATA_OK);
        }
        break;
    case kHallDataLooker:
        if (GameUserInfo* r = app->AddLooker(plain.data(), plain.size()))
            ZelLog::Printf("looker %d arrives", r->userId);
        break;
    default:
        ZelLog::Printf("hall block type %u of %u bytes", static_cast<unsigned>(data->dwData),
                       static_cast<unsigned>(plain.size()));
        break;
    }
}

void CStartupFrame::OnDisconnect()
{
    CGameApp* app = GetGameApp();
    app->SetInGame(app->IsTableClockRunning() ? 1 : 0);
    app->CloseConnection();
    ZelLog::Printf("与服务器连接断开。");
    PostMessage(WM_CLOSE);
}

void CStartupFrame::OnNotify(int32_t code, const char* data, int32_t length)
{
    ZelLog::Printf("notification %d of %d bytes", code, length);
}

void CStartupFrame::OnClose()
{
    if (m_closing)
        return;
    m_closing = true;
    CGameApp* app = GetGameApp();
    CGameConnection* c = app->GetConnection();
    if (c && m_entered) {
        if (!app->IsLooker() && c->IsGameRunning())
            ZelLog::Printf("a game is running at the table");
        std::string text;
        if (app->IsRandomSeatRoom()) {
            if (c->LeaveRandomTable(text, app->GetUserId(), app->GetChairNo()))
                ZelLog::Printf("leaving refused: %s", text.c_str());
        } else {
            c->LeaveTable(app->GetUserId(), app->GetChairNo());
        }
    }
    app->SendExitReport(m_hWnd);
    app->StopCommThread();
    DestroyWindow();
}

LRESULT CStartupFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    CGameApp* app = GetGameApp();
    switch (message) {
    case WM_COPYDATA:
        OnCopyData(reinterpret_cast<HWND>(wParam), reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return TRUE;
    case WM_FRAME_ENTER_DATA_OK:
        if (m_enterStep != 1) {
            ZelLog::Printf("enter step message out of turn dropped");
            return 0;
        }
        m_enterStep = 2;
        app->ReloadPlayerPortraits();
        PostMessage(WM_FRAME_SEND_ENTER);
        return 0;
    case WM_FRAME_SEND_ENTER: {
        if (m_enterStep != 2) {
            ZelLog::Printf("enter step message out of turn dropped");
            return 0;
        }
        m_enterStep = 3;
        std::string text;
        CGameConnection* c = app->GetConnection();
        if (c && c->EnterGame(text)) {
            m_entered = true;
            ZelLog::Printf("entered the table (resuming %d)", app->IsResumingGame() ? 1 : 0);
            c->ReportNetStats();
        } else {
            ZelLog::Printf("enter failed: %s", text.c_str());
            app->ShowWaitText(text.c_str(), true);
            Sleep(3000);
            PostMessage(WM_CLOSE);
        }
        return 0;
    }
    case ZEL_WM_DELIVERY: {
        ZelConnHeader* header = reinterpret_cast<ZelConnHeader*>(wParam);
        ZelRequest* record = reinterpret_cast<ZelRequest*>(lParam);
        if (!TakePostedBlock(header)) {
            ZelLog::Printf("notification message not from the communication thread dropped");
            return 0;
        }
        CGameConnection* c = app->GetConnection();
        if (header && record && c && header->connectionId == c->GetConnectionId()) {
            int32_t code = record->header[1];
            if (code == ZEL_NOTICE_CLOSED || code == ZEL_NOTICE_ERROR)
                OnDisconnect();
            else
                OnNotify(code, record->data, record->length);
        }
        FreeZelDelivery(header, record);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kHallWatchTimer && !IsWindow(app->GetHallWnd())) {
            ZelLog::Printf("the hall window is gone: quitting");
            KillTimer(kHallWatchTimer);
            app->StopCommThread();
            DestroyWindow();
        }
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
