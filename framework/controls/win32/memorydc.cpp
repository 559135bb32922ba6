#include "framework/controls/win32/memorydc.h"

CMemoryDC::CMemoryDC(CDC* target, const RECT& rect)
    : m_bitmap(nullptr), m_oldBitmap(nullptr), m_pDC(target), m_rect(rect), m_bMemDC(false)
{
    if (!target || !target->m_hDC)
        return;
    m_bMemDC = !target->IsPrinting();
    if (!m_bMemDC) {
        Attach(target->m_hDC);
        return;
    }
    if (!CreateCompatibleDC(target)) {
        m_bMemDC = false;
        return;
    }
    m_bitmap = CreateCompatibleBitmap(target->m_hDC, rect.right - rect.left, rect.bottom - rect.top);
    m_oldBitmap = SelectObject(m_bitmap);
    SetWindowOrgEx(m_hDC, rect.left, rect.top, nullptr);
}

CMemoryDC::~CMemoryDC()
{
    if (m_bMemDC) {
        if (m_pDC && m_hDC)
            m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, this,
                          m_rect.left, m_rect.top, SRCCOPY);
        if (m_oldBitmap)
            SelectObject(m_oldBitmap);
        DeleteDC();
    } else {
        Detach();
    }
    if (m_bitmap)
        DeleteObject(m_bitmap);
}
