#include "framework/win32/playerview.h"

#include <cstring>
#include <vector>

#include "framework/controls/columnlayout.h"
#include "framework/freefuncs.h"
#include "framework/halllink.h"
#include "framework/notifyrecords.h"
#include "framework/playerrows.h"
#include "framework/recordreader.h"
#include "framework/win32/cardviewrequestdlg.h"
#include "framework/win32/chatview.h"
#include "framework/win32/freefuncs_win32.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameconnection.h"
#include "framework/win32/gameframe.h"
#include "zel/zelframe.h"
#include "zel/zellog.h"

IMPLEMENT_DYNAMIC(CGamePlayerView, CGameFormView)

namespace {

const UINT kCallSentSound = 29013;
const UINT kRequestSound = 29015;
const int kNoImage = -2;  // a row without a picture (-1 would ask the pane for one)

CGameChatView* ChatPane()
{
    CGameFrameWnd* frame = GetGameFrame();
    return frame ? frame->GetChatView() : nullptr;
}

}  // namespace

CGamePlayerView::CGamePlayerView(UINT templateId)
    : CGameFormView(templateId), m_KnowColor(RGB(92, 131, 163)), m_FriendColor(RGB(64, 128, 128)),
      m_UnwelcomeColor(RGB(48, 48, 48)), m_UseRelationColors(0), m_Font(nullptr), m_BoldFont(nullptr),
      m_SelectedRow(-1), m_SelectedUserId(0)
{
}

CGamePlayerView::~CGamePlayerView()
{
    m_CardViewUsers.clear();
    m_List.DestroyWindow();
    if (m_Font) DeleteObject(m_Font);
    if (m_BoldFont) DeleteObject(m_BoldFont);
}

// ---- creation ----------------------------------------------------------------------------------------

BOOL CGamePlayerView::CreateList()
{
    RECT none = {0, 0, 0, 0};
    // The portraits are the application's: the list only borrows them.
    if (!m_List.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS, none, this,
                       kPlayerListId))
        return FALSE;
    m_List.AddExtendedStyle(LVS_EX_FULLROWSELECT);
    if (CGameApp* app = GetApp()) {
        HIMAGELIST portraits = app->IsSmallScreen() ? app->SmallPortraits() : app->LargePortraits();
        m_List.SendMessage(LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(portraits));
    }
    return TRUE;
}

void CGamePlayerView::CreateFonts()
{
    LOGFONTA font = {};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    if (m_Font) DeleteObject(m_Font);
    if (m_BoldFont) DeleteObject(m_BoldFont);
    m_Font = CreateFontIndirectA(&font);
    font.lfWeight = FW_BOLD;
    m_BoldFont = CreateFontIndirectA(&font);
}

void CGamePlayerView::SetColumns()
{
    CGameApp* app = GetApp();
    m_List.SetColumnSpec(PlayerColumnLayout(app && app->IsSilverColumnFirst()));
    m_List.ApplyColumnSpec();
    FitColumns();
    m_UseRelationColors = 0;
}

void CGamePlayerView::FitColumns()
{
    if (!m_List.m_hWnd) return;
    RECT list;
    ::GetClientRect(m_List.m_hWnd, &list);
    // Room for the vertical scroll bar is kept whether or not it shows now: rows come and go.
    const bool bar = (::GetWindowLongA(m_List.m_hWnd, GWL_STYLE) & WS_VSCROLL) != 0;
    const int32_t available = list.right - (bar ? 0 : GetSystemMetrics(SM_CXVSCROLL));
    // No column narrower than its title and its widest cell (the first also holds the portrait).
    auto textWidth = [this](const char* text) {
        return static_cast<int32_t>(m_List.SendMessage(LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text)));
    };
    const int rows = static_cast<int>(m_List.SendMessage(LVM_GETITEMCOUNT));
    std::vector<int32_t> widths, least;
    for (const ColumnEntry& c : ParseColumnLayout(m_List.m_strColumnSpec)) {
        int32_t need = textWidth(c.title.c_str()) + 16;
        for (int row = 0; row < rows; ++row) {
            char text[260] = {};
            LVITEMA item = {};
            item.iSubItem = static_cast<int>(widths.size());
            item.pszText = text;
            item.cchTextMax = sizeof text;
            m_List.SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            const int32_t cell = text[0] ? textWidth(text) + 12 : 0;
            if (cell > need) need = cell;
        }
        widths.push_back(c.width);
        least.push_back(need);
    }
    int iconWidth = 0, iconHeight = 0;
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(m_List.SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL));
    if (!least.empty() && images && ImageList_GetIconSize(images, &iconWidth, &iconHeight)) least[0] += iconWidth + 4;
    const std::vector<int32_t> fitted = FitColumnWidths(widths, least, available);
    for (size_t i = 0; i < fitted.size(); ++i)
        m_List.SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), MAKELPARAM(fitted[i], 0));
}

void CGamePlayerView::OnInitialUpdate()
{
    CGameFormView::OnInitialUpdate();
    SetScrollSizes(MM_TEXT, SIZE{0, 0});
    // The list is made with the pane (the form's dialog window exists from here on).
    if (!m_List.m_hWnd && !CreateList()) ZelLog::Printf("player list: the list control could not be made");
    if (!m_Font) CreateFonts();
    if (CGameApp* app = GetApp()) {
        std::string file = GetHallDir() + "users\\" + IntToText(app->GetUserId()) + ".dat";
        m_FriendColor = GetPrivateProfileIntA("PLAYER", "FriendColor", static_cast<INT>(m_FriendColor), file.c_str());
        m_KnowColor = GetPrivateProfileIntA("PLAYER", "KnowColor", static_cast<INT>(m_KnowColor), file.c_str());
        m_UnwelcomeColor =
            GetPrivateProfileIntA("PLAYER", "UnwelcomeColor", static_cast<INT>(m_UnwelcomeColor), file.c_str());
    }
    RECT client;
    GetClientRect(&client);
    if (m_List.m_hWnd) ::MoveWindow(m_List.m_hWnd, 0, 0, client.right, client.bottom, TRUE);
}

// ---- rows --------------------------------------------------------------------------------------------

int CGamePlayerView::FindUserRow(int32_t userId)
{
    return m_List.m_hWnd ? m_List.FindItemByData(static_cast<uint32_t>(userId)) : -1;
}

std::string CGamePlayerView::GetCellText(int row, const char* column)
{
    int sub = m_List.FindColumnByName(column);
    if (row < 0 || sub < 0) return std::string();
    char text[260] = {};
    LVITEMA item = {};
    item.iSubItem = sub;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    m_List.SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
}

void CGamePlayerView::SetCellText(int row, const char* column, const std::string& text)
{
    int sub = m_List.FindColumnByName(column);
    if (row < 0 || sub < 0) return;
    LVITEMA item = {};
    item.iSubItem = sub;
    item.pszText = const_cast<char*>(text.c_str());
    m_List.SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void CGamePlayerView::SetRowValues(int row, const std::string& level, int32_t score, int32_t silver)
{
    SetCellText(row, kColumnLevel, level);
    SetCellText(row, kColumnScore, IntToText(score));
    SetCellText(row, kColumnSilver, IntToText(silver));
}

void CGamePlayerView::AddUserRow(const GameUserInfo& record)
{
    if (!IsListedUser(record) || !m_List.m_hWnd) return;
    int old = FindUserRow(record.userId);
    if (old >= 0) m_List.SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(old));
    CGameApp* app = GetApp();
    PlayerRowCells cells = PlayerRowOf(record, app && record.looker ? app->Users().GetChairUserName(record.chair) : "");
    LVITEMA item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
    item.iItem = static_cast<int>(m_List.SendMessage(LVM_GETITEMCOUNT));
    item.pszText = const_cast<char*>(cells.name.c_str());
    item.iImage = kNoImage;
    if (!cells.looker && app) {
        int image = app->GetPortraitIndex(record.portraitId);
        if (image >= 0) item.iImage = image;
    }
    item.lParam = static_cast<LPARAM>(static_cast<uint32_t>(record.userId));
    int row = static_cast<int>(m_List.SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) return;
    SetCellText(row, kColumnLevel, cells.level);
    SetCellText(row, kColumnScore, cells.score);
    SetCellText(row, kColumnSilver, cells.silver);
    if (cells.looker) SetCellText(row, kColumnWatched, cells.watched);
    FitColumns();
}

void CGamePlayerView::RemoveUserRow(const GameUserInfo& record)
{
    int row = FindUserRow(record.userId);
    if (row >= 0) m_List.SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(row));
}

void CGamePlayerView::OnLookerEnter(const GameUserInfo& record)
{
    AddUserRow(record);
}

void CGamePlayerView::OnLookerLeave(GameUserInfo& record)
{
    RemoveUserRow(record);
    m_CardViewUsers.erase(record.userId);
    std::memset(&record, 0, sizeof record);
}

void CGamePlayerView::UpdateScores(const uint8_t* record, int32_t length)
{
    CGameApp* app = GetApp();
    if (!app) return;
    for (const ScoreItem& item : ReadScoreItems(RecordReader(record, length > 0 ? static_cast<size_t>(length) : 0))) {
        const GameUserInfo* user = app->Users().FindUser(item.userId);
        int row = user ? FindUserRow(item.userId) : -1;
        if (row >= 0)
            SetRowValues(row, RecordReader(user->levelText, sizeof user->levelText).Text(0, 16), user->score,
                         user->silver);
    }
    FitColumns();
}

void CGamePlayerView::UpdateAfterRound(const uint8_t* record, int32_t length)
{
    CGameApp* app = GetApp();
    if (!app) return;
    // Never more chairs than the table's player records, whatever the record says.
    for (const RoundUpdate& u : ReadRoundUpdates(record, length > 0 ? static_cast<size_t>(length) : 0, kMaxPlayers)) {
        GameUserInfo& player = app->Users().Player(u.chair);
        player.level = u.level;
        std::memcpy(player.levelText, u.levelText, sizeof player.levelText);
        player.score = u.score;
        player.silver = u.silver;
        int row = player.userId ? FindUserRow(player.userId) : -1;
        if (row >= 0) SetRowValues(row, u.levelText, u.score, u.silver);
    }
    FitColumns();
}

void CGamePlayerView::RebuildPlayerRows()
{
    CGameApp* app = GetApp();
    if (!app || !m_List.m_hWnd) return;
    m_List.SendMessage(LVM_DELETEALLITEMS);
    for (int chair = 0; chair < kMaxPlayers; ++chair) AddUserRow(app->Users().Player(chair));
}

void CGamePlayerView::OnGameEntered()
{
    CGameApp* app = GetApp();
    if (!app || !m_List.m_hWnd) return;
    SetColumns();
    m_List.SendMessage(LVM_DELETEALLITEMS);
    for (int chair = 0; chair < kMaxPlayers; ++chair) AddUserRow(app->Users().Player(chair));
    for (int i = 0; i < kMaxLookers; ++i) AddUserRow(app->Users().Looker(i));
}

// ---- commands ------------------------------------------------------------------------------------------

void CGamePlayerView::SendChatInput(const std::string& text)
{
    if (CGameChatView* chat = ChatPane())
        if (chat->m_hWnd) SendPaneText(chat->m_hWnd, WM_CHAT_SET_INPUT, text.c_str());
}

void CGamePlayerView::PostToHall(int32_t userId)
{
    CGameApp* app = GetApp();
    CGameFrameWnd* frame = GetGameFrame();
    if (!app || !app->GetHallWnd()) return;
    ::PostMessageA(app->GetHallWnd(), kHallMsgAskPlayer, reinterpret_cast<WPARAM>(frame ? frame->m_hWnd : nullptr),
                   static_cast<LPARAM>(userId));
}

void CGamePlayerView::AddressUser(int row)
{
    if (row >= 0) SendChatInput(GetCellText(row, kColumnName) + ",");
}

int32_t CGamePlayerView::RowUserId(int row)
{
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (row < 0 || !m_List.SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item))) return 0;
    return static_cast<int32_t>(item.lParam);
}

void CGamePlayerView::ShowUserInHall(int row)
{
    if (row >= 0) PostToHall(RowUserId(row));
}

void CGamePlayerView::OnCallPlayer()
{
    CGameApp* app = GetApp();
    const GameUserInfo* user = app ? app->Users().FindUser(m_SelectedUserId) : nullptr;
    if (!user) return;
    int chair = app->GetUserChair(m_SelectedUserId);
    if (CGameConnection* connection = app->GetConnection()) connection->CallPlayer(m_SelectedUserId);
    PlayResourceSound(kCallSentSound);
    uint8_t call[40] = {};
    ZelPutInt(call, app->GetUserId());
    ZelPutInt(call + 4, app->GetRoomId());
    ZelPutInt(call + 8, app->GetTableNo());
    ZelPutInt(call + 12, app->GetChairNo());
    ZelPutInt(call + 16, m_SelectedUserId);
    ZelPutInt(call + 20, chair);
    if (CGameChatView* chat = ChatPane()) chat->OnCallPlayer(call, sizeof call);
}

void CGamePlayerView::OnContextMenuBuilt(int, COwnerDrawMenu*) {}

void CGamePlayerView::ShowContextMenu(int row, POINT point)
{
    CGameApp* app = GetApp();
    if (!app) return;
    COwnerDrawMenu menu;
    if (!menu.LoadFromResource(kPlayerMenuResource)) {
        ZelLog::Printf("player list: menu resource %d missing", kPlayerMenuResource);
        return;
    }
    COwnerDrawMenu* popup = menu.GetSubMenuObject(0);
    if (popup) {
        const GameUserInfo* user = app->Users().FindUser(m_SelectedUserId);
        popup->SetItemText(kCmdAddressUser, app->GetUserDisplayName(m_SelectedUserId).c_str(), MF_BYCOMMAND);
        int image = user ? app->GetPortraitIndex(user->portraitId) : -1;
        if (image >= 0) popup->SetItemImage(nullptr, kCmdAddressUser, app->SmallPortraits(), image);
        if (app->IsSilverColumnFirst()) {
            popup->RemoveItem(kCmdShowSilver, MF_BYCOMMAND);
            popup->InsertItem(kCmdShowLevel, MF_BYCOMMAND | MF_STRING, kCmdShowSilver, "", -1);
        }
        popup->SetItemText(kCmdShowLevel, LevelMenuText(GetCellText(row, kColumnLevel)).c_str(), MF_BYCOMMAND);
        popup->SetItemText(kCmdShowScore, ScoreMenuText(GetCellText(row, kColumnScore)).c_str(), MF_BYCOMMAND);
        popup->SetItemText(kCmdShowSilver, SilverMenuText(GetCellText(row, kColumnSilver)).c_str(), MF_BYCOMMAND);
        if (!CallItemEnabled(m_SelectedUserId, app->GetUserId(), app->IsLooker() != 0,
                             app->Users().IsLookerUser(m_SelectedUserId)))
            EnableMenuItem(popup->m_hMenu, kCmdCallPlayer, MF_BYCOMMAND | MF_GRAYED);
        popup->SetBoldItem(kCmdUserDetails);
        OnContextMenuBuilt(row, popup);
        popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
    }
    menu.DestroyAll();
}

void CGamePlayerView::OnContextMenu(HWND, POINT point)
{
    if (!m_List.m_hWnd) return;
    ContextMenuPoint p = {};
    p.fromKeyboard = point.x == -1 && point.y == -1;
    p.selectedRow = static_cast<int>(m_List.SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    RECT list;
    ::GetWindowRect(m_List.m_hWnd, &list);
    p.insideList = PtInRect(&list, point) != 0;
    p.reportView = (m_List.SendMessage(LVM_GETVIEW) == LV_VIEW_DETAILS) ||
                   (GetWindowLongA(m_List.m_hWnd, GWL_STYLE) & LVS_TYPEMASK) == LVS_REPORT;
    p.hitRow = -1;
    if (!p.fromKeyboard && p.insideList) {
        HWND header = reinterpret_cast<HWND>(m_List.SendMessage(LVM_GETHEADER));
        RECT h;
        p.onHeader = header && ::GetWindowRect(header, &h) && PtInRect(&h, point);
        LVHITTESTINFO hit = {};
        hit.pt = point;
        ::ScreenToClient(m_List.m_hWnd, &hit.pt);
        p.hitRow = static_cast<int>(m_List.SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
        if (!(hit.flags & LVHT_ONITEM)) p.hitRow = -1;
        p.hitRowSelected =
            p.hitRow >= 0 && (m_List.SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(p.hitRow), LVIS_SELECTED) != 0);
    }
    ContextMenuTarget target = ContextMenuTargetOf(p);
    if (target.deselectAll) m_List.DeselectAll();
    if (target.row < 0) return;
    if (p.fromKeyboard) {
        RECT r = {LVIR_BOUNDS, 0, 0, 0};
        m_List.SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(target.row), reinterpret_cast<LPARAM>(&r));
        point = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ::ClientToScreen(m_List.m_hWnd, &point);
    }
    m_SelectedRow = target.row;
    m_SelectedUserId = RowUserId(target.row);
    ShowContextMenu(target.row, point);
}

LRESULT CGamePlayerView::OnCustomDraw(NMLVCUSTOMDRAW* draw)
{
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        CGameApp* app = GetApp();
        int32_t userId = static_cast<int32_t>(draw->nmcd.lItemlParam);
        bool own = app && userId == app->GetUserId();
        if (own) {
            SelectObject(draw->nmcd.hdc, m_BoldFont);
        } else {
            SelectObject(draw->nmcd.hdc, m_Font);
            if (m_UseRelationColors && app) {
                if (app->Users().IsFriendUser(userId)) draw->clrText = m_FriendColor;
                else if (app->Users().IsKnownUser(userId)) draw->clrText = m_KnowColor;
                else if (app->Users().IsUnwelcomeUser(userId)) draw->clrText = m_UnwelcomeColor;
            }
        }
        return CDRF_NEWFONT;
    }
    }
    return CDRF_DODEFAULT;
}

void CGamePlayerView::ShowCardViewRequest(int32_t requesterUserId)
{
    PlayResourceSound(kRequestSound);
    CCardViewRequestDlg* popup = new CCardViewRequestDlg(this, requesterUserId);
    popup->SetGradientColor(RGB(0, 128, 128));
    popup->SetGradientEndColor(RGB(0, 128, 128));
    const PopupCorner corner = MainWindowCorner();
    CardViewPopupPlace place = PlaceCardViewPopup(corner.mainRight, corner.mainBottom, corner.workBottom, corner.dpi);
    popup->SetSize(place.width, place.height);
    popup->SetLeft(place.left);
    popup->MoveUpBy(place.raise);
    popup->SetShowSeconds(30);
    if (!popup->Popup(kCardViewRequestTemplate, GetForegroundWindow(), m_hWnd)) {
        ZelLog::Printf("player list: the card-view request of %d could not be shown", requesterUserId);
        delete popup;
    }
}

LRESULT CGamePlayerView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_TABLE_ENTERED: OnGameEntered(); return 0;
    case WM_SIZE: {
        LRESULT r = CGameFormView::WindowProc(message, wParam, lParam);
        if (m_List.m_hWnd) {
            ::MoveWindow(m_List.m_hWnd, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
            FitColumns();
        }
        return r;
    }
    case WM_CONTEXTMENU: {
        POINT p = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        OnContextMenu(reinterpret_cast<HWND>(wParam), p);
        return 0;
    }
    case WM_NOTIFY: {
        NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
        if (!header || header->hwndFrom != m_List.m_hWnd) break;
        if (header->code == NM_CUSTOMDRAW) return OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
        if (header->code == NM_CLICK || header->code == NM_DBLCLK) {
            if (reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem < 0) return 0;
            int focused = static_cast<int>(m_List.SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
            if (focused < 0) return 0;
            if (header->code == NM_CLICK) {
                AddressUser(focused);
            } else {
                m_SelectedRow = focused;
                m_SelectedUserId = RowUserId(focused);
                ShowUserInHall(focused);
            }
            return 0;
        }
        break;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kCmdAddressUser:
            if (FindUserRow(m_SelectedUserId) >= 0 && GetApp())
                SendChatInput(GetApp()->GetUserName(m_SelectedUserId) + ",");
            return 0;
        case kCmdUserDetails:
            if (FindUserRow(m_SelectedUserId) >= 0) PostToHall(m_SelectedUserId);
            return 0;
        case kCmdCallPlayer: OnCallPlayer(); return 0;
        }
        break;
    }
    return CGameFormView::WindowProc(message, wParam, lParam);
}
