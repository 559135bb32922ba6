#include "framework/win32/cardviewrequestdlg.h"

#include <string>

#include "framework/win32/freefuncs_win32.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameframe.h"
#include "framework/win32/playerview.h"
#include "zel/zellog.h"

namespace {

const UINT kAnswerSound = 29010;

bool IsFile(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

PopupCorner MainWindowCorner()
{
    PopupCorner corner;
    CGameFrameWnd* frame = GetGameFrame();
    RECT main = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (frame && frame->m_hWnd) ::GetWindowRect(frame->m_hWnd, &main);
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    HDC screen = GetDC(nullptr);
    corner.dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    corner.mainRight = main.right;
    corner.mainBottom = main.bottom;
    corner.workBottom = work.bottom;
    return corner;
}

CCardViewRequestDlg::CCardViewRequestDlg(CWnd* owner, int32_t requesterUserId)
    : CCardViewRequestDlg(owner, requesterUserId,
                          {IDC_REQUEST_NAME, IDC_REQUEST_PORTRAIT, IDC_REQUEST_AGREE, IDC_REQUEST_REFUSE,
                           WM_CARD_VIEW_ANSWER, "card-view request"})
{
}

CCardViewRequestDlg::CCardViewRequestDlg(CWnd* owner, int32_t requesterUserId, const RequestPopupIds& ids)
    : m_Owner(owner ? owner->m_hWnd : nullptr), m_DefaultPortrait(nullptr), m_RequesterId(requesterUserId), m_Ids(ids),
      m_Portrait(nullptr), m_Answered(false)
{
}

CCardViewRequestDlg::~CCardViewRequestDlg()
{
    if (m_Portrait) DeleteObject(m_Portrait);
    if (m_DefaultPortrait) DeleteObject(m_DefaultPortrait);
}

HBITMAP CCardViewRequestDlg::LoadDefaultPortrait()
{
    HBITMAP resource = static_cast<HBITMAP>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kDefaultPortraitBitmap), IMAGE_BITMAP, 0, 0, 0));
    if (resource) return resource;
    // A grey head and shoulders on a light ground, 32 x 32 like the hall's portraits.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP drawn = CreateCompatibleBitmap(screen, 32, 32);
    ReleaseDC(nullptr, screen);
    if (!dc || !drawn) {
        if (dc) DeleteDC(dc);
        if (drawn) DeleteObject(drawn);
        return nullptr;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, drawn);
    RECT all = {0, 0, 32, 32};
    HBRUSH ground = CreateSolidBrush(RGB(230, 236, 240));
    FillRect(dc, &all, ground);
    DeleteObject(ground);
    HBRUSH figure = CreateSolidBrush(RGB(120, 130, 140));
    HGDIOBJ oldBrush = SelectObject(dc, figure);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Ellipse(dc, 10, 4, 23, 17);
    Ellipse(dc, 4, 18, 29, 40);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(figure);
    SelectObject(dc, oldBitmap);
    DeleteDC(dc);
    return drawn;
}

BOOL CCardViewRequestDlg::OnInitDialog()
{
    CNoticePopupDlg::OnInitDialog();
    CGameApp* app = GetGameApp();
    if (app) {
        char file[MAX_PATH];
        wsprintfA(file, "%s%d_0.bmp", app->GetPortraitDir().c_str(), app->Users().GetUserPortraitId(m_RequesterId));
        if (IsFile(file))
            m_Portrait = static_cast<HBITMAP>(LoadImageA(nullptr, file, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    }
    HBITMAP shown = m_Portrait;
    if (!shown) shown = m_DefaultPortrait = LoadDefaultPortrait();
    if (HWND picture = GetDlgItem(m_Ids.portrait)) {
        LONG style = GetWindowLongA(picture, GWL_STYLE);
        SetWindowLongA(picture, GWL_STYLE, (style & ~SS_TYPEMASK) | SS_BITMAP);
        ::SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(shown));
    }
    m_NameLink.SubclassDlgItem(m_Ids.name, this);
    m_RefuseLink.SubclassDlgItem(m_Ids.refuse, this);
    m_AgreeLink.SubclassDlgItem(m_Ids.agree, this);
    m_AgreeLink.SetColors(RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255));
    m_RefuseLink.SetColors(RGB(0, 0, 0), RGB(0, 0, 0), RGB(255, 255, 255));
    m_NameLink.SetColors(RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255));
    m_AgreeLink.SetLinkCursor(nullptr);
    m_RefuseLink.SetLinkCursor(nullptr);
    m_NameLink.SetLinkCursor(nullptr);
    if (app && m_NameLink.m_hWnd) SetWindowTextA(m_NameLink.m_hWnd, app->GetUserName(m_RequesterId).c_str());
    return TRUE;
}

void CCardViewRequestDlg::Answer(int agree)
{
    if (m_Answered) return;
    m_Answered = true;
    ReleaseCapture();
    PlayResourceSound(kAnswerSound);
    SlideOut();
    if (m_Owner && IsWindow(m_Owner))
        ::PostMessageA(m_Owner, m_Ids.answerMessage, static_cast<WPARAM>(m_RequesterId), agree);
    ZelLog::Printf("%s of %d answered %d", m_Ids.what, m_RequesterId, agree);
}

LRESULT CCardViewRequestDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && HIWORD(wParam) == STN_CLICKED) {
        LRESULT r = CNoticePopupDlg::WindowProc(message, wParam, lParam);
        if (LOWORD(wParam) == m_Ids.agree) Answer(1);
        else if (LOWORD(wParam) == m_Ids.refuse) Answer(0);
        return r;
    }
    return CNoticePopupDlg::WindowProc(message, wParam, lParam);
}
