#include "winlib/ctrls.h"

#include <cstring>

BOOL CControlWnd::CreateControl(const char* className, const char* text, DWORD style, const RECT& rect, CWnd* parent,
                                UINT id, DWORD exStyle)
{
    if (m_hWnd) return FALSE;
    HWND h =
        ::CreateWindowExA(exStyle, className, text ? text : "", style, rect.left, rect.top, rect.right - rect.left,
                          rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), ::GetModuleHandleA(nullptr), nullptr);
    if (!h) return FALSE;
    if (!SubclassWindow(h)) {
        ::DestroyWindow(h);
        return FALSE;
    }
    return TRUE;
}

BOOL CControlWnd::SubclassWindow(HWND hwnd)
{
    if (!CWnd::SubclassWindow(hwnd)) return FALSE;
    PreSubclassWindow();
    return TRUE;
}

BOOL CControlWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    return parent && SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

namespace {

// The tool record as every version of the control reads it.
TOOLINFOA ToolInfo(HWND window, UINT_PTR id)
{
    TOOLINFOA ti;
    std::memset(&ti, 0, sizeof ti);
    ti.cbSize = TTTOOLINFOA_V2_SIZE;
    ti.hwnd = window;
    ti.uId = id;
    return ti;
}

}  // namespace

BOOL CToolTipCtrl::Create(HWND owner, DWORD style)
{
    if (m_hWnd) return FALSE;
    m_hWnd = ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    return m_hWnd != nullptr;
}

void CToolTipCtrl::DestroyWindow()
{
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

BOOL CToolTipCtrl::AddTool(HWND window, const char* text, const RECT* rect, UINT_PTR id, UINT flags)
{
    if (!m_hWnd) return FALSE;
    TOOLINFOA ti = ToolInfo(window, id);
    ti.uFlags = flags;
    ti.lpszText = const_cast<char*>(text ? text : "");
    if (rect) ti.rect = *rect;
    else ::GetClientRect(window, &ti.rect);
    return static_cast<BOOL>(::SendMessageA(m_hWnd, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::DelTool(HWND window, UINT_PTR id)
{
    if (!m_hWnd) return;
    TOOLINFOA ti = ToolInfo(window, id);
    ::SendMessageA(m_hWnd, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(const char* text, HWND window, UINT_PTR id)
{
    if (!m_hWnd) return;
    TOOLINFOA ti = ToolInfo(window, id);
    ti.lpszText = const_cast<char*>(text ? text : "");
    ::SendMessageA(m_hWnd, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::SetToolRect(HWND window, UINT_PTR id, const RECT& rect)
{
    if (!m_hWnd) return;
    TOOLINFOA ti = ToolInfo(window, id);
    ti.rect = rect;
    ::SendMessageA(m_hWnd, TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
}

int CToolTipCtrl::GetToolCount() const
{
    return m_hWnd ? static_cast<int>(::SendMessageA(m_hWnd, TTM_GETTOOLCOUNT, 0, 0)) : 0;
}

void CToolTipCtrl::Activate(BOOL on)
{
    if (m_hWnd) ::SendMessageA(m_hWnd, TTM_ACTIVATE, on, 0);
}

void CToolTipCtrl::SetMaxTipWidth(int width)
{
    if (m_hWnd) ::SendMessageA(m_hWnd, TTM_SETMAXTIPWIDTH, 0, width);
}

void CToolTipCtrl::RelayEvent(MSG* msg)
{
    if (m_hWnd && msg) ::SendMessageA(m_hWnd, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
}

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    if (m_hImageList) return FALSE;
    m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != nullptr;
}

BOOL CImageList::DeleteImageList()
{
    BOOL r = m_hImageList ? ImageList_Destroy(m_hImageList) : FALSE;
    m_hImageList = nullptr;
    return r;
}
