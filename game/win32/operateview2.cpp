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

COperateView2::COperateView2()
    : CGameFormView(IDD_BUTTON_PANE), m_ButtonsMade(false), m_hBackground(nullptr),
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
        for (int i = 0; i < 4; ++i) all = m_Buttons[i].SubclassDlgItem(kButtonIds[i], this) && all;
        m_ButtonsMade = all;
        if (!all) ZelLog::Printf("button pane: its buttons could not be taken over");
    }
    ReloadSkin();
}

void COperateView2::ReloadSkin()
{
    m_hBackground = SkinLibrary::GetBitmapRes("Operate2BK");
    if (CCardGameSkin* skin = dynamic_cast<CCardGameSkin*>(GetGameApp()->GetSkinConfig())) {
        m_ButtonWidth = skin->GetButtonWidth();
        m_ButtonHeight = skin->GetButtonHeight();
        m_TopOffset = skin->GetBtnTopOffset();
        m_Interval = skin->GetBtnInterval();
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

void COperateView2::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    GetClientRect(&client);
    TileBitmap(dc, client, m_hBackground, GetSysColor(COLOR_BTNFACE));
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
