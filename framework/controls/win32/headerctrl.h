// The header of the framework's list control, which draws its column captions itself: the
// owner of the list reflects each item's WM_DRAWITEM to DrawItem.
#pragma once
#include "winlib/wnd.h"

class CGameHeaderCtrl : public CWnd {
public:
    CGameHeaderCtrl();
    ~CGameHeaderCtrl() override;
    // Draws one item: face-coloured background, the caption on one line with an ellipsis, aligned
    // as its column; pressed items move 1 pixel right and 2 down.
    void DrawItem(const DRAWITEMSTRUCT* item);
    // Turns every item into an owner-drawn one.
    void MakeItemsOwnerDrawn();

    int m_SortColumn;
    int m_SortAscending;
};
