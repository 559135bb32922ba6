// An off-screen device context over a rectangle of a target context: drawing goes to a bitmap
// (in the target's coordinates) and is copied to the target in one step when the object ends.
#pragma once
#include "winlib/dc.h"

class CMemoryDC : public CDC {
public:
    CMemoryDC(CDC* target, const RECT& rect);
    ~CMemoryDC() override;
    bool IsMemoryDC() const { return m_bMemDC; }

private:
    HBITMAP m_bitmap;
    HGDIOBJ m_oldBitmap;
    CDC* m_pDC;
    RECT m_rect;
    bool m_bMemDC;
};
