#include "winlib/view.h"

#include "winlib/frame.h"

IMPLEMENT_DYNAMIC(CView, CWnd)
IMPLEMENT_DYNAMIC(CFormView, CView)

CView::CView() : m_pDocument(nullptr), m_pDeleted(nullptr) {}

CView::~CView()
{
    if (m_pDeleted) *m_pDeleted = true;
    if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCTA&)
{
    return TRUE;
}

void CView::JoinContext(CCreateContext* context)
{
    if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
}

BOOL CView::Create(const char*, const char* title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                   CCreateContext* context)
{
    CREATESTRUCTA cs = {};
    cs.style = style | WS_CHILD;
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.hwndParent = parent ? parent->m_hWnd : nullptr;
    cs.lpszName = title;
    if (!PreCreateWindow(cs)) {
        delete this;
        return FALSE;
    }
    JoinContext(context);
    bool deleted = false;
    m_pDeleted = &deleted;
    BOOL ok = CreateEx(cs.dwExStyle, nullptr, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy, cs.hwndParent,
                       reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)));
    if (deleted) return FALSE;
    m_pDeleted = nullptr;
    if (!ok) {
        delete this;
        return FALSE;
    }
    return TRUE;
}

void CView::OnInitialUpdate()
{
    Invalidate(TRUE);
}

CFrameWnd* CView::GetParentFrame() const
{
    for (HWND h = m_hWnd ? ::GetParent(m_hWnd) : nullptr; h; h = ::GetParent(h))
        if (CFrameWnd* f = dynamic_cast<CFrameWnd*>(FromHandlePermanent(h))) return f;
    return nullptr;
}

void CView::OnViewDestroyed()
{
    CFrameWnd* frame = GetParentFrame();
    if (frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr);
}

LRESULT CView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        CPaintDC dc(this);
        OnDraw(&dc);
        return 0;
    }
    case WM_INITIALUPDATE: OnInitialUpdate(); return 0;
    case WM_DESTROY: OnViewDestroyed(); return Default();
    case WM_MOUSEACTIVATE: {
        // A click into a view makes it the frame's active view and gives it the focus.
        LRESULT r = Default();
        if (CFrameWnd* frame = GetParentFrame()) {
            frame->SetActiveView(this);
            if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
        }
        return r;
    }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// ---- form view ---------------------------------------------------------------------------------

CFormView::CFormView(UINT templateId) : m_templateId(templateId), m_mapMode(MM_TEXT), m_totalSize{0, 0} {}

CFormView::~CFormView() {}

INT_PTR CALLBACK WinlibFormProc(HWND hwnd, UINT message, WPARAM, LPARAM lParam)
{
    // The form's object takes the dialog's window over at its first dialog message; from then on
    // every message reaches the object first and the dialog manager through Default().
    if (message == WM_INITDIALOG) {
        CFormView* form = reinterpret_cast<CFormView*>(lParam);
        if (form && !form->m_hWnd) form->SubclassWindow(hwnd);
        return FALSE;  // the focus stays where the frame puts it
    }
    return FALSE;
}

BOOL CFormView::Create(const char*, const char*, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                       CCreateContext* context)
{
    if (!parent || !parent->m_hWnd || m_hWnd) {
        delete this;
        return FALSE;
    }
    JoinContext(context);
    HWND h = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_templateId), parent->m_hWnd,
                                &WinlibFormProc, reinterpret_cast<LPARAM>(this));
    if (!h || m_hWnd != h) {
        if (h) ::DestroyWindow(h);
        delete this;
        return FALSE;
    }
    // The template's own styles, made a child pane with the caller's id and place.
    LONG s = GetWindowLongA(h, GWL_STYLE);
    s &= ~(WS_POPUP | WS_CAPTION | WS_BORDER | WS_THICKFRAME | WS_SYSMENU);
    s |= WS_CHILD | WS_CLIPCHILDREN | (style & WS_VISIBLE);
    SetWindowLongA(h, GWL_STYLE, s);
    SetWindowLongA(h, GWL_ID, static_cast<LONG>(id));
    ::SetWindowPos(h, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (style & WS_VISIBLE) ::ShowWindow(h, SW_SHOWNA);
    return TRUE;
}

void CFormView::OnInitialUpdate()
{
    CView::OnInitialUpdate();
}

void CFormView::SetScrollSizes(int mapMode, SIZE total)
{
    m_mapMode = mapMode;
    m_totalSize = total;
}

BOOL CFormView::PreTranslateMessage(MSG* msg)
{
    if (!m_hWnd || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
    HWND focus = ::GetFocus();
    // Only for the form's own controls: a form that has the focus itself gets its keys plainly.
    if (!focus || focus == m_hWnd || !::IsChild(m_hWnd, focus)) return FALSE;
    return ::IsDialogMessageA(m_hWnd, msg);
}
