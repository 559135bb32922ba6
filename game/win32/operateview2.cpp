#include "game/win32/operateview2.h"

#include "framework/win32/freefuncs_win32.h"
#include "framework/win32/gameapp.h"
#include "framework/win32/gameframe.h"
#include "framework/win32/skinlib.h"
#include "game/mainframelayout.h"
#include "game/win32/cardgameskin.h"
#include "game/win32/gameresources.h"
#include "winlib/reflect.h"
#include "zel/zellog.h"

IMPLEMENT_DYNCREATE(COperateView2, CGameFormView)

namespace {
const int kButtonIds[4] = {IDC_BUTTON_RULES, IDC_BUTTON_SETTINGS, IDC_BUTTON_SPARE, IDC_BUTTON_CLOSE};
}  // namespace

void CPaneButton::DrawBackground(HDC dc, const RECT& rect)
{
    if (!m_pPane) {
        COwnerDrawButton::DrawBackground(dc, rect);
        return;
    }
    // The pane's background as it lies under the button, then the face.
    RECT place;
    ::GetWindowRect(m_hWnd, &place);
    ::MapWindowPoints(nullptr, m_pPane->m_hWnd, reinterpret_cast<POINT*>(&place), 2);
    POINT old;
    ::OffsetViewportOrgEx(dc, -place.left, -place.top, &old);
    RECT under = rect;
    ::OffsetRect(&under, place.left, place.top);
    m_pPane->PaintBackground(dc, under);
    ::SetViewportOrgEx(dc, old.x, old.y, nullptr);

    const int look = m_bPressed ? 2 : m_bHover ? 1 : 0;
    BITMAP bm = {};
    HBITMAP face = m_pPane->ButtonFace();
    if (face && ::GetObjectA(face, sizeof bm, &bm) && bm.bmHeight >= 3) {
        HDC source = ::CreateCompatibleDC(dc);
        HGDIOBJ previous = ::SelectObject(source, face);
        const int h = bm.bmHeight / 3;
        ::SetStretchBltMode(dc, COLORONCOLOR);
        ::StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, h * look,
                     bm.bmWidth, h, SRCCOPY);
        ::SelectObject(source, previous);
        ::DeleteDC(source);
        return;
    }
    RECT r = rect;
    ::DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (look == 2 ? DFCS_PUSHED : 0) | (look == 1 ? DFCS_HOT : 0));
}

COperateView2::COperateView2()
    : CGameFormView(IDD_BUTTON_PANE), m_ButtonsMade(false), m_hBackground(nullptr), m_hButtonFace(nullptr),
      m_ButtonWidth(CCardGameSkin::kDefaultButtonWidth), m_ButtonHeight(CCardGameSkin::kDefaultButtonHeight),
      m_TopOffset(0), m_Interval(4)
{
}

COperateView2::~COperateView2() = default;

void COperateView2::OnInitialUpdate()
{
    CGameFormView::OnInitialUpdate();
    SIZE none = {0, 0};
    SetScrollSizes(MM_TEXT, none);
    if (!m_ButtonsMade) {
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            all = m_Buttons[i].SubclassDlgItem(kButtonIds[i], this) && all;
            m_Buttons[i].m_pPane = this;
        }
        m_ButtonsMade = all;
        if (!all) ZelLog::Printf("button pane: its buttons could not be taken over");
    }
    ReloadSkin();
}

void COperateView2::ReloadSkin()
{
    m_hBackground = SkinLibrary::GetBitmapRes("Operate2BK");
    m_hButtonFace = SkinLibrary::GetBitmapRes("Operate2Btn");
    COLORREF caption = GetSysColor(COLOR_BTNTEXT);
    if (CCardGameSkin* skin = dynamic_cast<CCardGameSkin*>(GetGameApp()->GetSkinConfig())) {
        m_ButtonWidth = skin->GetButtonWidth();
        m_ButtonHeight = skin->GetButtonHeight();
        m_TopOffset = skin->GetBtnTopOffset();
        m_Interval = skin->GetBtnInterval();
        if (m_hButtonFace) caption = skin->GetColor("DLGBAR", "BTNTextColor", caption);
    }
    for (CPaneButton& button : m_Buttons) {
        for (uint8_t index : {BTNST_COLOR_FG_IN, BTNST_COLOR_FG_OUT, BTNST_COLOR_FG_FOCUS})
            button.SetStateColor(index, caption, false);
        if (button.m_hWnd) ::InvalidateRect(button.m_hWnd, nullptr, TRUE);
    }
    RECT client;
    GetClientRect(&client);
    LayOutButtons(client.right, client.bottom);
}

void COperateView2::LayOutButtons(int width, int height)
{
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    if (!m_ButtonsMade) return;
    PaneRect places[4];
    LayOutButtonPane(width, height, m_ButtonWidth, m_ButtonHeight, places);
    for (int i = 0; i < 4; ++i)
        ::MoveWindow(m_Buttons[i].m_hWnd, places[i].x, places[i].y, places[i].width, places[i].height, TRUE);
}

void COperateView2::PaintBackground(HDC dc, const RECT& paneRect) const
{
    TileBitmap(dc, paneRect, m_hBackground, kTableViewBackColor);
}

void COperateView2::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    PaintBackground(dc, client);
    ::EndPaint(m_hWnd, &ps);
}

LRESULT COperateView2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT reflected = 0;
    if (WinlibReflectChildMessage(m_hWnd, message, wParam, lParam, &reflected)) return reflected;
    switch (message) {
    case WM_SIZE:
        CGameFormView::WindowProc(message, wParam, lParam);
        if (LOWORD(lParam) && HIWORD(lParam)) LayOutButtons(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT: OnPaint(); return 0;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            const int id = LOWORD(wParam);
            for (int button : kButtonIds)
                if (id == button) {
                    ZelLog::Printf("button pane: button %d", id);
                    if (CGameFrameWnd* frame = GetGameFrame())
                        frame->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
                    return 0;
                }
        }
        break;
    case WM_TABLE_ENTERED: return 0;
    }
    return CGameFormView::WindowProc(message, wParam, lParam);
}
