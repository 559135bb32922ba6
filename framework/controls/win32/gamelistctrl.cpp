#include "framework/controls/win32/gamelistctrl.h"

#include <cstring>
#include <vector>

#include "framework/controls/columnlayout.h"
#include "framework/freefuncs.h"

CGameListCtrl::CGameListCtrl()
{
    std::memset(m_nColumnLock, 0, sizeof m_nColumnLock);
}

CGameListCtrl::~CGameListCtrl()
{
    // The header window goes with the list; its object lets go of it first.
    if (m_wndHeader.m_hWnd) m_wndHeader.UnsubclassWindow();
}

void CGameListCtrl::SetColumnSpec(const char* text)
{
    m_strColumnSpec = text ? text : "";
}

void CGameListCtrl::ApplyColumnSpec()
{
    DeleteAllColumns();
    std::vector<char> copy(m_strColumnSpec.begin(), m_strColumnSpec.end());
    copy.push_back('\0');
    std::vector<char*> fields(kColumnLayoutMaxFields);
    int n = SplitByBar(copy.data(), fields.data(), kColumnLayoutMaxFields, nullptr);
    InsertColumns(n / 3, fields.data());
}

void CGameListCtrl::InsertColumns(int count, char** fields)
{
    for (int i = 0; i < count; ++i) {
        LVCOLUMNA column = {};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        column.pszText = fields[3 * i];
        column.cx = LeadingNumber(fields[3 * i + 1]);
        column.fmt = LeadingNumber(fields[3 * i + 2]);
        column.iSubItem = i;
        SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
    if (m_wndHeader.m_hWnd) m_wndHeader.MakeItemsOwnerDrawn();
}

void CGameListCtrl::DeleteAllColumns()
{
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    int n = header ? static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int i = 0; i < n; ++i) SendMessage(LVM_DELETECOLUMN, 0);
}

int CGameListCtrl::FindColumnByName(const char* name)
{
    return FindColumnInLayout(m_strColumnSpec, name, [](const char* a, const char* b) { return lstrcmpiA(a, b); });
}

DWORD CGameListCtrl::AddExtendedStyle(DWORD bits)
{
    DWORD old = static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
    SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, old | bits);
    return old;
}

int CGameListCtrl::DeselectAll()
{
    int n = static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
    for (int i = 0; i < n; ++i) {
        UINT state = static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(i), static_cast<LPARAM>(-1)));
        LVITEMA item = {};
        item.stateMask = static_cast<UINT>(-1);
        item.state = state & ~static_cast<UINT>(LVIS_SELECTED);
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    return n;
}

int CGameListCtrl::FindItemByData(uint32_t value)
{
    int n = static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
    for (int i = 0; i < n; ++i) {
        LVITEMA item = {};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        if (SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)) &&
            static_cast<uint32_t>(item.lParam) == value)
            return i;
    }
    return -1;
}

int CGameListCtrl::IsColumnLocked(int column) const
{
    return column >= 0 && column < 256 && m_nColumnLock[column] == 1 ? 1 : 0;
}

void CGameListCtrl::PreSubclassWindow()
{
    HWND header = ::GetDlgItem(m_hWnd, 0);
    if (header && !m_wndHeader.m_hWnd) m_wndHeader.SubclassWindow(header);
    CListCtrl::PreSubclassWindow();
}

BOOL CGameListCtrl::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    const NMHEADERA* h = reinterpret_cast<const NMHEADERA*>(lParam);
    if ((h->hdr.code == HDN_BEGINTRACKA || h->hdr.code == HDN_BEGINTRACKW) && IsColumnLocked(h->iItem)) {
        *result = 1;
        return TRUE;
    }
    return FALSE;
}

LRESULT CGameListCtrl::OnCreate()
{
    return Default() == -1 ? -1 : 0;
}

LRESULT CGameListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NOTIFY: {
        // Only the list's own header (on this thread) notifies it; a record sent from another
        // thread or process would carry a pointer into nowhere, for us and for the list view.
        if (::InSendMessage() || !lParam) return 0;
        LRESULT r = 0;
        if (OnNotify(wParam, lParam, &r)) return r;
        return Default();
    }
    case WM_DRAWITEM: {
        const DRAWITEMSTRUCT* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (d && m_wndHeader.m_hWnd && d->hwndItem == m_wndHeader.m_hWnd && !::InSendMessage()) {
            m_wndHeader.DrawItem(d);
            return TRUE;
        }
        return Default();
    }
    case WM_CREATE: return OnCreate();
    default: return CListCtrl::WindowProc(message, wParam, lParam);
    }
}
