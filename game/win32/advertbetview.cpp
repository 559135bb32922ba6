#include "game/win32/advertbetview.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>

#include "framework/weburl.h"
#include "framework/win32/freefuncs_win32.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameframe.h"
#include "game/win32/cardgameapp.h"
#include "game/win32/gameresources.h"
#include "zel/zellog.h"
#include "zel/zelposted.h"

IMPLEMENT_DYNCREATE(CAdvertBetView, CGameFormView)

namespace {
const int kWebStaticId = 135;
const int kScoreListId = 1;
const UINT_PTR kReturnTimer = 1;
const COLORREF kListBackground = 0xFFFFF0;
const COLORREF kStripColor = RGB(0x53, 0x71, 0x4D);
const COLORREF kTabTextColor = 0x183016;

std::string Lower(const char* text)
{
    std::string s = text ? text : "";
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}
}  // namespace

// ---- the web page ------------------------------------------------------------------------------------

void CAdvertHtmlCtrl::OnBeforeNavigate2(const char* url, DWORD flags, const char* targetFrameName,
                                        const std::vector<uint8_t>& postedData, const char* headers, BOOL* cancel)
{
    // The browser's own page of a cancelled navigation.
    if (Lower(url).find("navcancl") != std::string::npos) m_Failed = 1;
    CGameHtmlCtrl::OnBeforeNavigate2(url, flags, targetFrameName, postedData, headers, cancel);
}

void CAdvertHtmlCtrl::OnNavigateError(const char* url, const char*, DWORD statusCode, BOOL*)
{
    m_Failed = 1;
    ZelLog::Printf("score board: the web page %s failed (%lu)", url ? url : "", static_cast<unsigned long>(statusCode));
}

void CAdvertHtmlCtrl::OnDocumentComplete(const char* url)
{
    if (!url || !*url || Lower(url).find("about:blank") != std::string::npos || m_Failed) return;
    if (!m_Loaded) ZelLog::Printf("score board: the web page %s loaded", url);
    m_Loaded = 1;
}

// ---- the pane ----------------------------------------------------------------------------------------

CAdvertBetView::CAdvertBetView()
    : CGameFormView(IDD_SCORE_BOARD), m_Switch(10, 3), m_TabHeight(20), m_TabFont(nullptr), m_BoldFont(nullptr),
      m_CurrentTabColor(10669483), m_OtherTabColor(7248500), m_Entered(false)
{
}

CAdvertBetView::~CAdvertBetView()
{
    if (m_BoldFont) DeleteObject(m_BoldFont);
}

void CAdvertBetView::SetTabHeight(int height)
{
    m_TabHeight = height;
}

void CAdvertBetView::AddTab(const char* title)
{
    int32_t width = 0;
    if (HDC dc = ::GetDC(m_hWnd)) {
        HGDIOBJ old = SelectObject(dc, m_BoldFont ? m_BoldFont : GetStockObject(DEFAULT_GUI_FONT));
        SIZE size = {};
        GetTextExtentPoint32A(dc, title, static_cast<int>(strlen(title)), &size);
        width = size.cx;
        SelectObject(dc, old);
        ::ReleaseDC(m_hWnd, dc);
    }
    m_Tabs.push_back({title, width + 10});
}

int CAdvertBetView::HitTestTab(int x, int y)
{
    return ScoreTabHit(m_Tabs, m_Switch.current, m_TabHeight, x, y);
}

void CAdvertBetView::InitTabsAndSettings()
{
    m_TabFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    LOGFONTA bold = {};
    GetObjectA(m_TabFont ? static_cast<HGDIOBJ>(m_TabFont) : GetStockObject(DEFAULT_GUI_FONT), sizeof bold, &bold);
    bold.lfWeight = FW_BOLD;
    m_BoldFont = CreateFontIndirectA(&bold);
    SetTabHeight(kScoreTabStripHeight);
    AddTab(kWebTabTitle);
    AddTab(kScoreTabTitle);
    const std::string ini = GetGameApp() ? GetGameApp()->GetIniPath() : std::string();
    m_Switch =
        ScoreTabSwitch(static_cast<int32_t>(GetPrivateProfileIntA("GAMESET", "AdvertACSencond", 10, ini.c_str())),
                       static_cast<int32_t>(GetPrivateProfileIntA("GAMESET", "AdvertACMaxCount", 3, ini.c_str())));
    m_CurrentTabColor = 10669483;
    m_OtherTabColor = 7248500;
}

void CAdvertBetView::OnInitialUpdate()
{
    CGameFormView::OnInitialUpdate();
    if (m_WebControl.CreateFromStatic(kWebStaticId, this)) {
        m_WebControl.EnableNavigateFilter(1);
        m_WebControl.SetHostListFile(GetAdvertDomainFile().c_str());
    } else {
        ZelLog::Printf("score board: the web page could not be made");
    }
    InitTabsAndSettings();
    RECT none = {0, 0, 0, 0};
    if (m_ScoreList.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS, none, this, kScoreListId)) {
        m_ScoreList.AddExtendedStyle(LVS_EX_FULLROWSELECT);
        ListView_SetBkColor(m_ScoreList.m_hWnd, kListBackground);
        ListView_SetTextBkColor(m_ScoreList.m_hWnd, kListBackground);
    }
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    LayOut(client.right, client.bottom);
    ShowCurrentTab();
}

void CAdvertBetView::LayOut(int width, int height)
{
    const int h = height > m_TabHeight ? height - m_TabHeight : 0;
    if (m_WebControl.m_hWnd) ::MoveWindow(m_WebControl.m_hWnd, 0, m_TabHeight, width, h, TRUE);
    if (m_ScoreList.m_hWnd) ::MoveWindow(m_ScoreList.m_hWnd, 0, m_TabHeight, width, h, TRUE);
}

void CAdvertBetView::ShowCurrentTab()
{
    // Only a change of tab touches the children (this runs with every paint).
    const bool scores = m_Switch.current == kScoreTab;
    auto show = [this](HWND child, bool visible) {
        const bool shown = child && (GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) != 0;
        if (child && shown != visible) ShowChildWindow(child, visible ? SW_SHOW : SW_HIDE);
    };
    show(m_ScoreList.m_hWnd, scores);
    show(m_WebControl.m_hWnd, !scores);
}

void CAdvertBetView::StartReturnTimer()
{
    const int32_t seconds = m_Switch.returnSeconds > 0 ? m_Switch.returnSeconds : 0;
    SetTimer(kReturnTimer, static_cast<UINT>(seconds) * 1000u);
}

// ---- the list --------------------------------------------------------------------------------------

void CAdvertBetView::ShowModel(const char* why)
{
    std::string line;
    for (const std::string& caption : m_Model.roundColumns) line += " " + caption;
    for (const auto& row : m_Model.rows) {
        line += " | " + row.name + " " + row.total;
        for (const std::string& cell : row.rounds) line += " " + cell;
    }
    ZelLog::Printf("score board (%s):%s", why, line.c_str());
    HWND list = m_ScoreList.m_hWnd;
    if (!list || !m_Entered) return;
    ::SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    HWND header = ListView_GetHeader(list);
    while (header && Header_GetItemCount(header) > 2) ListView_DeleteColumn(list, Header_GetItemCount(header) - 1);
    for (size_t i = 0; i < m_Model.roundColumns.size(); ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = LVCFMT_LEFT;
        column.cx = kScoreRoundColumnWidth;
        column.pszText = const_cast<char*>(m_Model.roundColumns[i].c_str());
        ::SendMessageA(list, LVM_INSERTCOLUMNA, 2 + i, reinterpret_cast<LPARAM>(&column));
    }
    for (size_t r = 0; r < m_Model.rows.size(); ++r) {
        const auto& row = m_Model.rows[r];
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(r);
        item.pszText = const_cast<char*>(row.name.c_str());
        item.lParam = row.userId;
        const int at = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        if (at < 0) continue;
        auto cell = [&](int column, const std::string& text) {
            LVITEMA sub = {};
            sub.iSubItem = column;
            sub.pszText = const_cast<char*>(text.c_str());
            ::SendMessageA(list, LVM_SETITEMTEXTA, at, reinterpret_cast<LPARAM>(&sub));
        };
        cell(1, row.total);
        for (size_t c = 0; c < row.rounds.size(); ++c) cell(static_cast<int>(2 + c), row.rounds[c]);
    }
    ::SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(list, nullptr, TRUE);
}

void CAdvertBetView::ClearRounds()
{
    m_Model.ClearRounds();
    ShowModel("rounds cleared");
}

void CAdvertBetView::AddRoundResult(const uint8_t* record, int32_t length)
{
    CCardGameApp* app = GetCardGameApp();
    const int32_t round = app ? app->GetGameData()->GetRoundNumber() : 0;
    if (!m_Model.AddRoundResult(round, record, length > 0 ? static_cast<size_t>(length) : 0)) {
        ZelLog::Printf("score board: round %d of %d bytes not shown", round, length);
        return;
    }
    ShowModel("round ended");
}

void CAdvertBetView::AddPlayerRow(const GameUserInfo& record)
{
    m_Model.AddPlayerRow(record);
    ShowModel("player row");
}

void CAdvertBetView::RemovePlayerRow(const GameUserInfo& record)
{
    m_Model.RemovePlayerRow(record.userId);
    ShowModel("player row removed");
}

void CAdvertBetView::ResetPlayerRows()
{
    CGameApp* app = GetGameApp();
    GameUserInfo players[kMaxPlayers] = {};
    if (app)
        for (int c = 0; c < kMaxPlayers; ++c) players[c] = app->Users().Player(c);
    m_Model.ResetPlayerRows(players, kMaxPlayers);
    ShowModel("rows reset");
}

// ---- messages ----------------------------------------------------------------------------------------

void CAdvertBetView::OnTableEntered(WPARAM wParam)
{
    char* address = reinterpret_cast<char*>(wParam);
    if (!TakePostedBlock(address)) {
        ZelLog::Printf("score board: an advert address that the frame did not post dropped");
        return;
    }
    if (m_Entered) {
        free(address);
        return;
    }
    m_Entered = true;
    if (m_WebControl.m_hWnd && *address) {
        ZelLog::Printf("score board: advert page %s", address);
        m_WebControl.Navigate(address);
    }
    free(address);
    CCardGameApp* app = GetCardGameApp();
    if (HWND list = m_ScoreList.m_hWnd) {
        m_ScoreList.SetColumnSpec(kScoreNameColumnLayout);
        m_ScoreList.ApplyColumnSpec();
        m_RowHeight.DeleteImageList();
        m_RowHeight.Create(1, app && app->IsSmallScreen() ? 16 : 24, ILC_COLOR, 1, 1);
        ListView_SetImageList(list, m_RowHeight.m_hImageList, LVSIL_SMALL);
        m_ScoreList.AddExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        LVCOLUMNA total = {};
        total.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        total.fmt = LVCFMT_RIGHT;
        total.cx = kScoreRoundColumnWidth;
        total.pszText = const_cast<char*>(kScoreTotalCaption);
        ::SendMessageA(list, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&total));
    }
    if (app) {
        for (int c = 0; c < kScoreChairs; ++c) m_Model.AddPlayerRow(app->Users().Player(c));
        CCardGameData* data = app->GetGameData();
        const int32_t played = data->GetRoundNumber() - (data->IsRoundRunning() ? 1 : 0);
        const GameStartBlock* start = data->GetStartBlock();
        m_Model.OnTableEntered(played, start->m_TotalScores, start->m_LastScores);
    }
    ShowModel("table entered");
    ShowCurrentTab();
    StartReturnTimer();
}

void CAdvertBetView::OnRankingPage(WPARAM wParam)
{
    char* address = reinterpret_cast<char*>(wParam);
    if (!TakePostedBlock(address)) {
        ZelLog::Printf("score board: a ranking address that the sink did not post dropped");
        return;
    }
    const std::string target = address;
    free(address);
    // The server names the page: only a web address of an allowed host is opened.
    if (!IsWebAddress(target) || !m_WebControl.m_hWnd || !m_WebControl.IsAllowedUrl(target.c_str())) {
        ZelLog::Printf("score board: ranking page %s refused (not an allowed web address)", target.c_str());
        return;
    }
    ZelLog::Printf("score board: ranking page %s", target.c_str());
    m_WebControl.Navigate(target.c_str());
}

void CAdvertBetView::DrawTabs(HDC dc)
{
    HGDIOBJ oldFont = SelectObject(dc, m_BoldFont ? m_BoldFont : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTabTextColor);
    HPEN pen = CreatePen(PS_SOLID, 1, kTabTextColor);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    auto drawTab = [&](int i) {
        std::vector<TabPoint> outline = ScoreTabOutline(m_Tabs, i, m_TabHeight);
        std::vector<POINT> points;
        for (const TabPoint& p : outline) points.push_back({p.x, p.y});
        HBRUSH fill = CreateSolidBrush(i == m_Switch.current ? m_CurrentTabColor : m_OtherTabColor);
        HGDIOBJ oldBrush = SelectObject(dc, fill);
        Polygon(dc, points.data(), static_cast<int>(points.size()));
        SelectObject(dc, oldBrush);
        DeleteObject(fill);
        const int32_t left = ScoreTabLeft(m_Tabs, i, m_TabHeight);
        RECT text = {left, 0, left + m_Tabs[i].width, m_TabHeight};
        DrawTextA(dc, m_Tabs[i].title.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    for (int i = 0; i < static_cast<int>(m_Tabs.size()); ++i)
        if (i != m_Switch.current) drawTab(i);
    if (m_Switch.current >= 0 && m_Switch.current < static_cast<int>(m_Tabs.size())) drawTab(m_Switch.current);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    SelectObject(dc, oldFont);
}

void CAdvertBetView::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP strip = CreateCompatibleBitmap(dc, client.right > 0 ? client.right : 1, m_TabHeight > 0 ? m_TabHeight : 1);
    if (memory && strip) {
        HGDIOBJ old = SelectObject(memory, strip);
        RECT all = {0, 0, client.right, m_TabHeight};
        HBRUSH ground = CreateSolidBrush(kStripColor);
        FillRect(memory, &all, ground);
        DeleteObject(ground);
        DrawTabs(memory);
        BitBlt(dc, 0, 0, client.right, m_TabHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
    }
    if (strip) DeleteObject(strip);
    if (memory) DeleteDC(memory);
    EndPaint(m_hWnd, &ps);
    ShowCurrentTab();
}

void CAdvertBetView::OnHover(int x, int y)
{
    const ScoreTabSwitch::Hover h = m_Switch.OnHover(HitTestTab(x, y));
    if (h.restartTimer) StartReturnTimer();
    if (h.changed) {
        ZelLog::Printf("score board: tab %d", m_Switch.current);
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

void CAdvertBetView::OnReturnTimer()
{
    POINT cursor = {};
    RECT window = {};
    GetCursorPos(&cursor);
    ::GetWindowRect(m_hWnd, &window);
    const bool inside = PtInRect(&window, cursor) != 0;
    const ScoreTabSwitch::Tick t = m_Switch.OnReturnTimer(m_WebControl.m_Loaded != 0, inside);
    if (t.switchedToWeb) {
        ZelLog::Printf("score board: back to the web page");
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
    if (t.stopTimer) KillTimer(kReturnTimer);
}

LRESULT CAdvertBetView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TABLE_ENTERED: OnTableEntered(wParam); return 0;
    case WM_RANKING_PAGE: OnRankingPage(wParam); return 0;
    case WM_SIZE: {
        LRESULT r = CGameFormView::WindowProc(message, wParam, lParam);
        LayOut(LOWORD(lParam), HIWORD(lParam));
        return r;
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: OnPaint(); return 0;
    case WM_MOUSEMOVE: OnHover(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); break;
    case WM_TIMER:
        if (wParam == kReturnTimer) {
            OnReturnTimer();
            return 0;
        }
        break;
    }
    return CGameFormView::WindowProc(message, wParam, lParam);
}
