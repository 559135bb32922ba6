// Device contexts: a thin owner of an HDC, the paint and client contexts of a window.
#pragma once
#include <windows.h>

class CWnd;

class CDC {
public:
    CDC() : m_hDC(nullptr) {}
    virtual ~CDC() {}
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC;
    operator HDC() const { return m_hDC; }
    BOOL Attach(HDC hdc)
    {
        m_hDC = hdc;
        return hdc != nullptr;
    }
    HDC Detach()
    {
        HDC h = m_hDC;
        m_hDC = nullptr;
        return h;
    }
    BOOL CreateCompatibleDC(CDC* other) { return Attach(::CreateCompatibleDC(other ? other->m_hDC : nullptr)); }
    BOOL DeleteDC()
    {
        BOOL r = m_hDC ? ::DeleteDC(m_hDC) : FALSE;
        m_hDC = nullptr;
        return r;
    }
    BOOL IsPrinting() const { return GetDeviceCaps(m_hDC, TECHNOLOGY) == DT_RASPRINTER; }

    HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
    void FillSolidRect(const RECT& rect, COLORREF color);
    BOOL BitBlt(int x, int y, int w, int h, CDC* source, int sx, int sy, DWORD rop)
    {
        return ::BitBlt(m_hDC, x, y, w, h, source ? source->m_hDC : nullptr, sx, sy, rop);
    }
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps;

private:
    HWND m_hWnd;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};
