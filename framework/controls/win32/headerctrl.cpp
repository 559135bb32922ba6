#include "framework/controls/win32/headerctrl.h"

#include <commctrl.h>

CGameHeaderCtrl::CGameHeaderCtrl() : m_SortColumn(-1), m_SortAscending(0) {}

CGameHeaderCtrl::~CGameHeaderCtrl() {}

void CGameHeaderCtrl::MakeItemsOwnerDrawn()
{
    int count = static_cast<int>(SendMessage(HDM_GETITEMCOUNT));
    for (int i = 0; i < count; ++i) {
        HDITEMA item = {};
        item.mask = HDI_FORMAT;
        SendMessage(HDM_GETITEMA, i, reinterpret_cast<LPARAM>(&item));
        item.fmt |= HDF_OWNERDRAW;
        SendMessage(HDM_SETITEMA, i, reinterpret_cast<LPARAM>(&item));
    }
}

void CGameHeaderCtrl::DrawItem(const DRAWITEMSTRUCT* d)
{
    if (!d || !d->hDC)
        return;
    HDC dc = d->hDC;
    int saved = SaveDC(dc);
    RECT rect = d->rcItem;
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));

    char caption[260] = {};
    HDITEMA item = {};
    item.mask = HDI_TEXT | HDI_FORMAT;
    item.pszText = caption;
    item.cchTextMax = sizeof caption - 1;
    SendMessage(HDM_GETITEMA, d->itemID, reinterpret_cast<LPARAM>(&item));

    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if ((item.fmt & HDF_JUSTIFYMASK) == HDF_CENTER)
        format |= DT_CENTER;
    else if ((item.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT)
        format |= DT_RIGHT;
    else
        format |= DT_LEFT;
    if (d->itemState & ODS_SELECTED)
        OffsetRect(&rect, 1, 2);
    SIZE blank = {};
    GetTextExtentPoint32A(dc, " ", 1, &blank);
    rect.left += 2 * blank.cx;
    rect.right -= 2 * blank.cx;
    if (rect.right > rect.left) {
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, caption, -1, &rect, format);
    }
    RestoreDC(dc, saved);
}
