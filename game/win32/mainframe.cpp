#include "game/win32/mainframe.h"

#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/framelogic.h"
#include "framework/win32/freefuncs_win32.h"
#include "framework/win32/skinlib.h"
#include "game/mainframelayout.h"
#include "game/win32/cardgameapp.h"
#include "game/win32/cardgameskin.h"
#include "game/win32/gameresources.h"
#include "game/win32/operateview2.h"
#include "game/win32/playerdetaildlg.h"
#include "game/win32/settingsdlg.h"
#include "winlib/waitcursor.h"
#include "zel/zellog.h"
#include "zel/zelposted.h"
#include "zel/zelutil.h"

IMPLEMENT_DYNCREATE(CMainFrame, CGameFrameWnd)

namespace {
const char kOk[] = "确定";
const char kCancel[] = "取消";
const UINT kLeaveRequestSound = 29015;
const UINT kDialogBarId = 141;
const UINT kPaneStyle = WS_CHILD | WS_VISIBLE;

bool WindowsAboveVersion5()
{
    uint32_t flags = 0;
    GetWindowsVersionFlags(&flags);
    return (flags & (kWinVerVista | kWinVer7 | kWinVer8 | kWinVerAbove6)) != 0;
}
}  // namespace

LRESULT CGameDialogBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TABLE_ENTERED) return 0;
    return CDialog::WindowProc(message, wParam, lParam);
}

CMainFrame::CMainFrame()
    : m_pTableView(nullptr), m_pPlayerView(nullptr), m_pChatView(nullptr), m_pDetailDialog(nullptr),
      m_pButtonPane(nullptr), m_NoChat(false), m_TableEntered(false), m_Fitting(false)
{
}

CMainFrame::~CMainFrame() = default;

CWnd* CMainFrame::GetDialogBar()
{
    return m_DialogBar.m_hWnd ? &m_DialogBar : nullptr;
}

CCardGameSkin* CMainFrame::GetSkinObject()
{
    return dynamic_cast<CCardGameSkin*>(GetCardGameApp()->GetSkinConfig());
}

CGameNotifySink* CMainFrame::GetNotifySinkObject()
{
    return GetCardGameApp()->GetNotifySink();
}

CCardGameConnection* CMainFrame::GetConnectionObject()
{
    return GetCardGameApp()->GetGameConnection();
}

CAdvertBetView* CMainFrame::GetScoreBoard()
{
    if (!m_InnerSplitter.m_hWnd) return nullptr;
    return dynamic_cast<CAdvertBetView*>(CWnd::FromHandlePermanent(m_InnerSplitter.GetPane(kPaneRowScoreBoard, 0)));
}

void CMainFrame::OnHallData13(const uint8_t*, size_t length)
{
    // The game has no use for these blocks.
    ZelLog::Printf("hall block type 13 of %u bytes", static_cast<unsigned>(length));
}

// ---- creation ----------------------------------------------------------------------------------------

int CMainFrame::OnCreate(CREATESTRUCTA* cs)
{
    if (CGameFrameWnd::OnCreate(cs) == -1) return -1;
    if (!m_DialogBar.Create(IDD_DIALOG_BAR, this)) {
        ZelLog::Printf("the dialog bar could not be created");
        return -1;
    }
    ::SetWindowLongPtrA(m_DialogBar.m_hWnd, GWLP_ID, kDialogBarId);
    ::ShowWindow(m_DialogBar.m_hWnd, SW_SHOW);
    return 0;
}

BOOL CMainFrame::OnCreateClient(CREATESTRUCTA*, CCreateContext* context)
{
    if (!context) return FALSE;
    if (!CreatePanes(context)) return FALSE;
    m_pTableView->SetEarlyScreenInit(1);
    if (KestrixSystem* scene = GetCardGameApp()->GetScene()) m_pTableView->AttachEngine(scene);
    SetActiveView(m_pTableView);
    OnSkinChanged();
    return TRUE;
}

BOOL CMainFrame::CreatePanes(CCreateContext* context)
{
    CGameApp* app = GetGameApp();
    const bool small = app->IsSmallScreen();
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    const int left = TableColumnWidth(screenWidth, small);
    const int right = screenWidth - left > 0 ? screenWidth - left : 0;

    // Each pane: a view of its class made by the frame in the splitter's cell.
    auto pane = [&](CSkinSplitterWnd& splitter, int row, int col, const CRuntimeClass* cls, SIZE size) -> CWnd* {
        CCreateContext paneContext = *context;
        paneContext.m_pNewViewClass = cls;
        CWnd* made = nullptr;
        BOOL ok = splitter.CreateView(
            row, col,
            [&](HWND, UINT id, const RECT&) {
                made = CreateView(&paneContext, id, &splitter);
                return made != nullptr;
            },
            size);
        return ok ? made : nullptr;
    };

    if (!m_OuterSplitter.CreateStatic(this, 1, 2, kPaneStyle, AFX_IDW_PANE_FIRST)) {
        ZelLog::Printf("the outer splitter could not be created");
        return FALSE;
    }
    m_pTableView =
        dynamic_cast<CTableView*>(pane(m_OuterSplitter, 0, 0, RUNTIME_CLASS(CTableView), SIZE{left, screenHeight}));
    if (!m_pTableView) {
        ZelLog::Printf("the table view could not be created");
        return FALSE;
    }
    m_OuterSplitter.SetColumnInfo(1, right, 0);
    if (!m_InnerSplitter.CreateStatic(&m_OuterSplitter, kPaneRows, 1, kPaneStyle, m_OuterSplitter.IdFromRowCol(0, 1))) {
        ZelLog::Printf("the inner splitter could not be created");
        return FALSE;
    }
    m_pButtonPane = dynamic_cast<COperateView2*>(pane(m_InnerSplitter, kPaneRowButtons, 0, RUNTIME_CLASS(COperateView2),
                                                      SIZE{right, PaneRowHeight(kPaneRowButtons, small)}));
    CWnd* scores = pane(m_InnerSplitter, kPaneRowScoreBoard, 0, RUNTIME_CLASS(CAdvertBetView),
                        SIZE{right, PaneRowHeight(kPaneRowScoreBoard, small)});
    m_pPlayerView = dynamic_cast<CPlayerView*>(pane(m_InnerSplitter, kPaneRowPlayers, 0, RUNTIME_CLASS(CPlayerView),
                                                    SIZE{right, PaneRowHeight(kPaneRowPlayers, small)}));
    if (!m_pButtonPane || !scores || !m_pPlayerView) {
        ZelLog::Printf("a pane of the right-hand column could not be created");
        return FALSE;
    }
    const SIZE chatSize = {right, 0};
    m_pChatView = dynamic_cast<CChatView*>(pane(m_InnerSplitter, kPaneRowChat, 0, RUNTIME_CLASS(CChatView), chatSize));
    if (!m_pChatView) {
        // Without a chat the game still runs: its stand-in holds the row.
        m_NoChat = true;
        ZelLog::Printf("the chat pane could not be created: its stand-in holds its place");
        if (!pane(m_InnerSplitter, kPaneRowChat, 0, RUNTIME_CLASS(CChatView2), chatSize)) {
            ZelLog::Printf("the chat's stand-in could not be created");
            return FALSE;
        }
    }
    return TRUE;
}

void CMainFrame::RecalcLayout()
{
    RECT client;
    GetClientRect(&client);
    int top = 0;
    if (m_DialogBar.m_hWnd && ::IsWindowVisible(m_DialogBar.m_hWnd)) {
        RECT bar;
        ::GetWindowRect(m_DialogBar.m_hWnd, &bar);
        top = bar.bottom - bar.top;
        ::MoveWindow(m_DialogBar.m_hWnd, 0, 0, client.right, top, TRUE);
    }
    if (m_OuterSplitter.m_hWnd)
        ::MoveWindow(m_OuterSplitter.m_hWnd, 0, top, client.right, client.bottom > top ? client.bottom - top : 0, TRUE);
}

void CMainFrame::OnSkinChanged()
{
    HBITMAP vertical = SkinLibrary::GetBitmapRes("SplitterVerBK");
    HBITMAP horizontal = SkinLibrary::GetBitmapRes("SplitterHorBK");
    for (CSkinSplitterWnd* s : {&m_OuterSplitter, &m_InnerSplitter}) {
        s->SetDrawStyle(2);
        s->SetBarBitmaps(vertical, horizontal);
        if (s->m_hWnd) ::InvalidateRect(s->m_hWnd, nullptr, TRUE);
    }
    if (m_pButtonPane && m_pButtonPane->m_hWnd) m_pButtonPane->ReloadSkin();
}

// ---- size ----------------------------------------------------------------------------------------------

void CMainFrame::OnSize(UINT type, int width, int height)
{
    if (type == SIZE_MAXIMIZED && WindowsAboveVersion5()) FitMaximized();
    CGameFrameWnd::OnSize(type, width, height);
}

void CMainFrame::FitMaximized()
{
    // Placing the window sends WM_SIZE again (still maximised); the second fit changes nothing.
    if (m_Fitting) return;
    m_Fitting = true;
    ScreenRect bar = {};
    const ScreenRect* taskbar = nullptr;
    if (HWND tray = ::FindWindowA("Shell_TrayWnd", nullptr)) {
        RECT r;
        if (::GetWindowRect(tray, &r)) {
            bar = ScreenRect{r.left, r.top, r.right, r.bottom};
            taskbar = &bar;
        }
    }
    const PaneRect place = FitMaximizedWindow(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                                              GetSystemMetrics(SM_CXFRAME), taskbar);
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, place.x, place.y, place.width, place.height, 0);
    ZelLog::Printf("maximised to %d,%d %dx%d%s", place.x, place.y, place.width, place.height,
                   taskbar ? " beside the taskbar" : "");
    m_Fitting = false;
}

// ---- messages ------------------------------------------------------------------------------------------

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TABLE_ENTERED: OnTableEntered(); return 0;
    case WM_HALL_GAME_BLOCK: OnHallGameBlock(wParam, lParam); return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_BUTTON_RULES: OnRulesPage(); return 0;
        case IDC_BUTTON_SETTINGS: OnSettings(); return 0;
        case IDC_BUTTON_SPARE: return 0;
        case IDC_BUTTON_CLOSE: SendMessage(WM_CLOSE); return 0;
        }
        break;
    }
    return CGameFrameWnd::WindowProc(message, wParam, lParam);
}

void CMainFrame::OnTableEntered()
{
    // Once, after the enter request succeeded: the message is also a number any process can post.
    if (m_TableEntered || Enter().GetStep() != EnterSequence::kEnterSent) {
        ZelLog::Printf("table-entered message out of turn dropped");
        return;
    }
    m_TableEntered = true;
    if (m_pChatView && m_pChatView->m_hWnd) m_pChatView->SendMessage(WM_TABLE_ENTERED);
    if (m_pPlayerView && m_pPlayerView->m_hWnd) m_pPlayerView->SendMessage(WM_TABLE_ENTERED);
    if (m_pTableView && m_pTableView->m_hWnd) m_pTableView->SendMessage(WM_TABLE_ENTERED);
    if (m_DialogBar.m_hWnd) ::PostMessageA(m_DialogBar.m_hWnd, WM_TABLE_ENTERED, 0, 0);
    CAdvertBetView* scores = GetScoreBoard();
    if (!scores) return;
    const std::string address = GetGameApp()->GetAdvertUrl();
    char* copy = static_cast<char*>(malloc(address.size() + 1));
    if (!copy) return;
    memcpy(copy, address.c_str(), address.size() + 1);
    RegisterPostedBlock(copy);
    if (!::PostMessageA(scores->m_hWnd, WM_TABLE_ENTERED, reinterpret_cast<WPARAM>(copy), 0)) {
        TakePostedBlock(copy);
        free(copy);
    }
}

void CMainFrame::OnRulesPage()
{
    CWaitCursor cursor;
    CGameApp* app = GetGameApp();
    char address[600];
    snprintf(address, sizeof address, "%srules/%s.html", app->GetWebSite().c_str(), app->GetProgramName().c_str());
    app->OpenSitePage(address, "规则页");
}

void CMainFrame::OnSettings()
{
    CCardGameApp* app = GetCardGameApp();
    CGameSettingsDlg dialog(app->Settings());
    if (dialog.DoModal(m_hWnd) != 1) return;
    app->Settings() = dialog.m_Settings;
    ZelLog::Printf("settings: sound effects %d, card-view requests refused %d", app->Settings().m_SoundEffect,
                   app->Settings().m_RejectKanPaiAsk);
    if (m_pTableView && m_pTableView->m_hWnd) ::InvalidateRect(m_pTableView->m_hWnd, nullptr, FALSE);
    app->ApplySoundSetting();
}

void CMainFrame::OnHallGameBlock(WPARAM wParam, LPARAM lParam)
{
    const void* block = reinterpret_cast<const void*>(wParam);
    if (!TakePostedBlock(block)) {
        ZelLog::Printf("hall game block message with a foreign block dropped");
        return;
    }
    if (lParam < static_cast<LPARAM>(sizeof(GameUserInfo))) {
        ZelLog::Printf("the hall's player details of %ld bytes dropped (a record is %u)", static_cast<long>(lParam),
                       static_cast<unsigned>(sizeof(GameUserInfo)));
        return;
    }
    GameUserInfo record;
    memcpy(&record, block, sizeof record);
    ZelLog::Printf("main frame: the hall's game block of %ld bytes: details of user %d", static_cast<long>(lParam),
                   record.userId);
    ShowPlayerDetails(record);
}

void CMainFrame::ShowPlayerDetails(const GameUserInfo& record)
{
    CGameApp* app = GetGameApp();
    // A looker-on's details name the player he watches.
    const std::string watched = record.looker ? app->Users().GetChairUserName(record.chair) : std::string();
    if (!m_pDetailDialog) {
        CPlayerDetailDlg* dialog = new CPlayerDetailDlg();
        if (!dialog->Create(this)) {
            ZelLog::Printf("the player detail dialog could not be made");
            delete dialog;
            return;
        }
        dialog->m_DeleteOnDestroy = true;
        m_pDetailDialog = dialog;
    }
    // Its right edge 5 pixels left of the player list, its top at the table view's.
    RECT dialog, players = {}, table = {};
    ::GetWindowRect(m_pDetailDialog->m_hWnd, &dialog);
    if (m_pPlayerView && m_pPlayerView->m_hWnd) ::GetWindowRect(m_pPlayerView->m_hWnd, &players);
    if (m_pTableView && m_pTableView->m_hWnd) ::GetWindowRect(m_pTableView->m_hWnd, &table);
    // The dialog is a window of its own owned by the frame: screen coordinates.
    POINT place = {players.left - 5 - (dialog.right - dialog.left), table.top};
    ::SetWindowPos(m_pDetailDialog->m_hWnd, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    m_pDetailDialog->ShowUser(record, watched);
    ::InvalidateRect(m_pDetailDialog->m_hWnd, nullptr, TRUE);
    ::ShowWindow(m_pDetailDialog->m_hWnd, SW_SHOW);
    ::UpdateWindow(m_pDetailDialog->m_hWnd);
}

// ---- closing while a game runs -------------------------------------------------------------------------

bool CMainFrame::ConfirmExit()
{
    CCardGameApp* app = GetCardGameApp();
    const GameExitFacts facts = {app->IsAutoStartRoom() != 0,
                                 app->GetGameData()->GetLeaveRequestCount(app->GetChairNo()), app->GetLeaveFreeFlag(),
                                 app->IsLeaveInGameForbidden()};
    int seconds = 5;
    const GameExitQuestion question = GameExitQuestionFor(facts);
    ZelLog::Printf("close question: %s (the round's leave-free flag %d)",
                   question == GameExitQuestion::LeaveRequest ? "the leave request"
                   : question == GameExitQuestion::Refuse     ? "refused"
                                                              : "the deduction",
                   facts.leaveFree);
    switch (question) {
    case GameExitQuestion::LeaveRequest:
        app->PlayGameSound(kLeaveRequestSound, SND_ASYNC);
        return app->ShowLeaveRequestDialog() == 1;
    case GameExitQuestion::Refuse:
        app->ShowMessageBox(kExitRefusedText, kOk, kCancel, &seconds, 0, 0, 0, 0, 0);
        return false;
    case GameExitQuestion::AskDeduction: break;
    }
    return app->ShowMessageBox(kExitDeductionText, kOk, kCancel, &seconds, 33, 0, 0, 0, 0) != 2;
}
