#include "framework/win32/msgbox.h"

#include <cstdio>

#include "framework/msgboxstyle.h"
#include "framework/win32/freefuncs_win32.h"
#include "framework/win32/gameapp.h"
#include "winlib/winthread.h"

namespace {
const UINT_PTR kCountTimer = 1;
const UINT kOpenSound = 29014;

LPCSTR StyleIcon(int style)
{
    switch (MsgBoxStyleOf(style).icon) {
    case MsgBoxIcon::kInformation: return IDI_INFORMATION;
    case MsgBoxIcon::kStop: return IDI_HAND;
    case MsgBoxIcon::kQuestion: return IDI_QUESTION;
    case MsgBoxIcon::kExclamation: return IDI_EXCLAMATION;
    case MsgBoxIcon::kNone: break;
    }
    return nullptr;
}

bool StyleDisablesCancel(int style)
{
    return !MsgBoxStyleOf(style).cancelEnabled;
}

bool IsEnabledWindow(HWND window)
{
    return window && ::IsWindowEnabled(window);
}

}  // namespace

// ---- modal box ---------------------------------------------------------------------------------

CGameMsgBox::CGameMsgBox(UINT templateId, HWND parent)
    : m_FocusOk(0),
      m_HideCancel(0),
      m_ExtraHeight(0),
      m_ExtraWidth(0),
      m_Seconds(10),
      m_TextColor(RGB(0, 0, 0)),
      m_TimerId(0),
      m_Style(0),
      m_templateId(templateId),
      m_parent(parent)
{
}

CGameMsgBox::~CGameMsgBox()
{
    StopTimer();
}

INT_PTR CGameMsgBox::DoModal()
{
    return CDialog::DoModal(m_templateId, m_parent);
}

void CGameMsgBox::StopTimer()
{
    if (m_TimerId && m_hWnd)
        KillTimer(m_TimerId);
    m_TimerId = 0;
}

void CGameMsgBox::ShiftControl(int id, int dx, int dy, int dw, int dh)
{
    HWND control = GetDlgItem(id);
    if (!control)
        return;
    RECT r;
    ::GetWindowRect(control, &r);
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    ::MoveWindow(control, r.left + dx, r.top + dy, r.right - r.left + dw, r.bottom - r.top + dh, TRUE);
}

void CGameMsgBox::DisableCancel()
{
    if (HWND cancel = GetDlgItem(IDCANCEL))
        ::EnableWindow(cancel, FALSE);
    if (HMENU menu = ::GetSystemMenu(m_hWnd, FALSE))
        ::EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
}

void CGameMsgBox::MeasureText()
{
    if (m_ExtraHeight || m_ExtraWidth)
        return;
    HWND text = GetDlgItem(IDC_MSGBOX_TEXT);
    if (!text)
        return;
    RECT area;
    ::GetClientRect(text, &area);
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
    RECT need = {0, 0, area.right, 0};
    DrawTextA(dc, m_Text.c_str(), -1, &need, DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    SelectObject(dc, oldFont);
    ::ReleaseDC(m_hWnd, dc);
    if (need.bottom > area.bottom)
        m_ExtraHeight = need.bottom - area.bottom;
}

void CGameMsgBox::GrowHeight()
{
    if (!m_ExtraHeight)
        return;
    RECT box;
    ::GetWindowRect(m_hWnd, &box);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, box.right - box.left, box.bottom - box.top + m_ExtraHeight,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShiftControl(IDOK, 0, m_ExtraHeight, 0, 0);
    ShiftControl(IDCANCEL, 0, m_ExtraHeight, 0, 0);
    ShiftControl(IDC_MSGBOX_COUNT, 0, m_ExtraHeight, 0, 0);
    ShiftControl(IDC_MSGBOX_TEXT, 0, 0, 0, m_ExtraHeight);
}

void CGameMsgBox::GrowWidth()
{
    if (!m_ExtraWidth)
        return;
    RECT box;
    ::GetWindowRect(m_hWnd, &box);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, box.right - box.left + m_ExtraWidth, box.bottom - box.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShiftControl(IDC_MSGBOX_TEXT, 0, 0, m_ExtraWidth, 0);
    ShiftControl(IDC_MSGBOX_COUNT, m_ExtraWidth, 0, 0, 0);
    ShiftControl(IDOK, m_ExtraWidth, 0, 0, 0);
    ShiftControl(IDCANCEL, m_ExtraWidth, 0, 0, 0);
}

void CGameMsgBox::CenterSingleButton()
{
    if (!m_HideCancel)
        return;
    if (HWND cancel = GetDlgItem(IDCANCEL))
        ::ShowWindow(cancel, SW_HIDE);
    HWND ok = GetDlgItem(IDOK);
    if (!ok)
        return;
    RECT client, r;
    GetClientRect(&client);
    ::GetWindowRect(ok, &r);
    MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    int width = r.right - r.left;
    ::MoveWindow(ok, (client.right - width) / 2, r.top, width, r.bottom - r.top, TRUE);
}

BOOL CGameMsgBox::OnInitDialog()
{
    if (CGameApp* app = GetGameApp())
        SetWindowTextA(m_hWnd, app->GetWindowTitle());
    LPCSTR icon = StyleIcon(m_Style);
    if (icon)
        SendDlgItemMessageA(m_hWnd, IDC_MSGBOX_ICON, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, icon)),
                            0);
    if (StyleDisablesCancel(m_Style))
        DisableCancel();
    SetDlgItemTextA(m_hWnd, IDC_MSGBOX_TEXT, m_Text.c_str());
    if (!m_OkCaption.empty())
        SetDlgItemTextA(m_hWnd, IDOK, m_OkCaption.c_str());
    if (!m_CancelCaption.empty())
        SetDlgItemTextA(m_hWnd, IDCANCEL, m_CancelCaption.c_str());
    m_TimerId = SetTimer(kCountTimer, 1000);
    SetDlgItemInt(m_hWnd, IDC_MSGBOX_COUNT, static_cast<UINT>(m_Seconds), TRUE);
    MeasureText();
    GrowHeight();
    GrowWidth();
    CenterSingleButton();
    BOOL defaultFocus = TRUE;
    if (m_FocusOk) {
        ::SetFocus(GetDlgItem(IDOK));
        defaultFocus = FALSE;
    }
    PlayResourceSound(kOpenSound);  // the program may carry no such sound; then the box is silent
    return defaultFocus;
}

void CGameMsgBox::OnOK()
{
    EndDialog(1);
}

void CGameMsgBox::OnCancel()
{
    EndDialog(2);
}

BOOL CGameMsgBox::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_SPACE) &&
        (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        // The key answers the button it was pressed on: on a focused "取消" it is Cancel, so
        // that Enter on the exit question's Cancel never leaves a running game.
        HWND cancel = GetDlgItem(IDCANCEL);
        int answer = MsgBoxKeyAnswer(msg->hwnd == cancel, IsEnabledWindow(cancel));
        SendMessage(WM_COMMAND, MAKEWPARAM(answer == 2 ? IDCANCEL : IDOK, BN_CLICKED), 0);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(msg);
}

LRESULT CGameMsgBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            OnOK();
            return 0;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            // Escape and the close item give IDCANCEL too; a box whose button 2 is disabled has no
            // second answer.
            HWND cancel = GetDlgItem(IDCANCEL);
            if (cancel && ::IsWindowEnabled(cancel))
                OnCancel();
            return 0;
        }
        break;
    case WM_TIMER:
        if (m_TimerId && wParam == m_TimerId) {
            int answer = MsgBoxCountDownTick(&m_Seconds, IsEnabledWindow(GetDlgItem(IDCANCEL)));
            if (!answer) {
                SetDlgItemInt(m_hWnd, IDC_MSGBOX_COUNT, static_cast<UINT>(m_Seconds), TRUE);
            } else {
                // The count has run out (a box started at 0 or below ends on its first tick).
                StopTimer();
                SendMessage(WM_COMMAND, MAKEWPARAM(answer == 2 ? IDCANCEL : IDOK, BN_CLICKED), 0);
            }
            return 0;
        }
        return Default();
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lParam) == GetDlgItem(IDC_MSGBOX_TEXT)) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, m_TextColor);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        return Default();
    case WM_DESTROY:
        StopTimer();
        return Default();
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- modeless box --------------------------------------------------------------------------------

CGameMsgBoxModeless::CGameMsgBoxModeless(HWND parent) : CGameMsgBox(IDD_GAME_MSGBOX, parent), m_SignLink(0) {}

BOOL CGameMsgBoxModeless::CreateAndShow()
{
    if (!Create(m_templateId, m_parent))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

BOOL CGameMsgBoxModeless::OnInitDialog()
{
    BOOL r = CGameMsgBox::OnInitDialog();
    if (m_parent && ::IsWindow(m_parent)) {
        RECT owner, box;
        ::GetWindowRect(m_parent, &owner);
        ::GetWindowRect(m_hWnd, &box);
        int w = box.right - box.left, h = box.bottom - box.top;
        ::SetWindowPos(m_hWnd, nullptr, owner.left + (owner.right - owner.left - w) / 2,
                       owner.top + (owner.bottom - owner.top - h) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return r;
}

void CGameMsgBoxModeless::OnOK()
{
    StopTimer();
    if (!m_Link.empty())
        if (CGameApp* app = GetGameApp())
            app->OpenUrl(m_Link, m_SignLink != 0);
    DestroyWindow();
}

void CGameMsgBoxModeless::OnCancel()
{
    StopTimer();
    DestroyWindow();
}

void CGameMsgBoxModeless::PostNcDestroy()
{
    CWinApp* app = AfxGetApp();
    if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
        ::PostMessageA(app->m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
    delete this;
}
