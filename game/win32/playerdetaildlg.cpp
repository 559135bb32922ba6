/*
 * Shows one user's record in a modeless dialog. ShowUser keeps a copy of the record, loads the
 * portrait into an image list and fills the text fields; WM_ERASEBKGND then paints that image
 * behind see-through static controls. Create has to come before ShowUser, because the image list
 * and the controls exist only once the window does. Closing merely hides the window, so the copy
 * stays available, and the refresh link uses its user id to ask the hall for the record again.
 */
#include "game/win32/playerdetaildlg.h"

#include <cstring>

#include "framework/win32/freefuncs_win32.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/skinlib.h"
#include "game/playerdetail.h"
#include "game/win32/gameresources.h"
#include "zel/zellog.h"

namespace {
const UINT kClickSound = 29010;
const UINT kHallShowUser = 0x9108;
// A COLORREF is laid out as 0x00BBGGRR, so this is blue 128, green 128, red 0: a teal. Portrait
// pixels of exactly this colour become transparent.
const COLORREF kPortraitMask = 0x808000;
}  // namespace

// Self-deletion is off by default, which suits a dialog held as a member or on the stack. Code
// that makes one with new and wants it to free itself has to set the flag.
CPlayerDetailDlg::CPlayerDetailDlg() : m_User{}, m_DeleteOnDestroy(false) {}

CPlayerDetailDlg::~CPlayerDetailDlg() = default;

BOOL CPlayerDetailDlg::Create(CWnd* parent)
{
    return CDialog::Create(IDD_PLAYER_DETAIL, parent);
}

BOOL CPlayerDetailDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SkinLibrary::SetDialogEraseBkgnd(m_hWnd, 1);
    m_Portrait.Create(32, 32, ILC_COLOR24 | ILC_MASK, 1, 1);
    m_RefreshLink.SubclassDlgItem(IDC_DETAIL_REFRESH, this);
    m_CloseLink.SubclassDlgItem(IDC_DETAIL_CLOSE, this);
    return TRUE;
}

void CPlayerDetailDlg::LoadPortrait()
{
    // Without an image list, as before OnInitDialog has run, there is nowhere to put a picture.
    if (!m_Portrait.m_hImageList) return;
    // Emptying the list puts the new picture at index 0, the only index that is painted. Without
    // this the previous user's portrait would stay on show.
    ImageList_RemoveAll(m_Portrait.m_hImageList);
    CGameApp* app = GetGameApp();
    // Portrait id 12 gives the directory followed by "12_0.bmp". No separator is inserted, so the
    // directory text has to end with its own.
    const std::string file =
        (app ? app->GetPortraitDir() : std::string()) + std::to_string(m_User.portraitId) + "_0.bmp";
    HBITMAP picture = nullptr;
    if (GetFileAttributesA(file.c_str()) != INVALID_FILE_ATTRIBUTES)
        picture = static_cast<HBITMAP>(LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 32, 32, LR_LOADFROMFILE));
    // A missing file, a failed load and a failed add (-1) all end in the fallback to the program's
    // icon.
    if (picture && ImageList_AddMasked(m_Portrait.m_hImageList, picture, kPortraitMask) >= 0) {
        ZelLog::Printf("player details: portrait %s", file.c_str());
    } else {
        HICON icon = static_cast<HICON>(
            LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_GAME_ICON), IMAGE_ICON, 32, 32, 0));
        if (icon) {
            ImageList_AddIcon(m_Portrait.m_hImageList, icon);
            // The image list keeps its own copy, and an icon loaded without LR_SHARED belongs to
            // the caller, so it is destroyed here.
            DestroyIcon(icon);
        }
        ZelLog::Printf("player details: no portrait %s, the program's icon", file.c_str());
    }
    // The bitmap was copied too. It is released after both branches, since it may have loaded and
    // still not been added.
    if (picture) DeleteObject(picture);
}

void CPlayerDetailDlg::ShowUser(const GameUserInfo& record, const std::string& watchedName)
{
    // The copy has to come first: LoadPortrait takes the portrait id from m_User, not from the
    // parameter.
    m_User = record;
    LoadPortrait();
    // The table below stores pointers to the strings in t, so t has to stay alive until the loop
    // has set the controls.
    const PlayerDetailTexts t = PlayerDetailTextsOf(record, watchedName);
    const struct {
        int id;
        const std::string* text;
    } fields[] = {
        {IDC_DETAIL_NAME, &t.name},
        {IDC_DETAIL_SECOND_NAME, &t.secondName},
        {IDC_DETAIL_WEALTH, &t.wealthTitle},
        {IDC_DETAIL_SILVER, &t.silver},
        {IDC_DETAIL_EXPERIENCE, &t.experience},
        {IDC_DETAIL_NET_SPEED, &t.netSpeed},
        {IDC_DETAIL_LEVEL, &t.level},
        {IDC_DETAIL_DISCONNECTS, &t.disconnectRate},
        {IDC_DETAIL_SCORE, &t.score},
        {IDC_DETAIL_WINS, &t.wins},
        {IDC_DETAIL_LOSSES, &t.losses},
        {IDC_DETAIL_DRAWS, &t.draws},
        {IDC_DETAIL_WIN_RATE, &t.winRate},
        {IDC_DETAIL_FRIEND, &t.friendMark},
        {IDC_DETAIL_UNWELCOME, &t.unwelcomeMark},
        {IDC_DETAIL_WATCHED, &t.watched},
    };
    for (const auto& f : fields) ::SetDlgItemTextA(m_hWnd, f.id, f.text->c_str());
    ZelLog::Printf("player details: %d %s, silver %s, level %s, score %s, wins %s losses %s draws %s, win rate %s, "
                   "disconnect rate %s, watched %s",
                   record.userId, t.name.c_str(), t.silver.c_str(), t.level.c_str(), t.score.c_str(), t.wins.c_str(),
                   t.losses.c_str(), t.draws.c_str(), t.winRate.c_str(), t.disconnectRate.c_str(), t.watched.c_str());
}

LRESULT CPlayerDetailDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT client;
        GetClientRect(&client);
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (m_Portrait.m_hImageList && ImageList_GetImageCount(m_Portrait.m_hImageList) > 0)
            ImageList_Draw(m_Portrait.m_hImageList, 0, dc, 10, 4, ILD_NORMAL);
        // Nonzero tells Windows that the background is done; otherwise it would be treated as
        // still needing to be erased.
        return 1;
    }
    case WM_CTLCOLORSTATIC: {
        // Transparent text and a hollow brush keep the static controls from covering the white
        // background and the portrait.
        SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetStockObject(HOLLOW_BRUSH));
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_DETAIL_CLOSE:
            ReleaseCapture();
            PlayResourceSound(kClickSound);
            ShowWindow(SW_HIDE);
            return 0;
        case IDC_DETAIL_REFRESH: {
            ReleaseCapture();
            PlayResourceSound(kClickSound);
            CGameApp* app = GetGameApp();
            HWND hall = app ? app->GetHallWnd() : nullptr;
            HWND main = app && app->m_pMainWnd ? app->m_pMainWnd->m_hWnd : nullptr;
            // Posted rather than sent, so the dialog does not wait for the hall. No answer comes
            // back here; fresh data appears only when ShowUser is called again.
            if (hall && ::IsWindow(hall))
                ::PostMessageA(hall, kHallShowUser, reinterpret_cast<WPARAM>(main), m_User.userId);
            ZelLog::Printf("player details: the hall asked for user %d again", m_User.userId);
            return 0;
        }
        // Escape arrives as IDCANCEL and hides the window like the close link, but without the
        // sound. IDOK is swallowed below, so Enter does not close the dialog.
        case IDCANCEL: ShowWindow(SW_HIDE); return 0;
        case IDOK: return 0;
        }
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void CPlayerDetailDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    // Has to stay the last statement: after the delete, no member may be touched.
    if (m_DeleteOnDestroy) delete this;
}
