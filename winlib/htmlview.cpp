#include "winlib/htmlview.h"

#include <exdispid.h>

#include <string>

namespace {

// The variant a by-reference event argument points at.
const VARIANT* Deref(const VARIANT* v)
{
    while (v && V_VT(v) == (VT_BYREF | VT_VARIANT)) v = V_VARIANTREF(v);
    return v;
}

std::string AnsiOf(const wchar_t* text, UINT length)
{
    if (!text || length == 0) return std::string();
    // No best-fit mapping: a character the code page lacks must not turn into a look-alike
    // (a slash or a dot) that changes what an address says.
    const char fallback[2] = {'\x01', 0};
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, static_cast<int>(length), nullptr, 0, fallback,
                                nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, static_cast<int>(length), &out[0], n, fallback, nullptr);
    return out;
}

std::string TextOf(const VARIANT* v)
{
    v = Deref(v);
    if (!v) return std::string();
    if (V_VT(v) == VT_BSTR) return AnsiOf(V_BSTR(v), SysStringLen(V_BSTR(v)));
    if (V_VT(v) == (VT_BYREF | VT_BSTR) && V_BSTRREF(v)) return AnsiOf(*V_BSTRREF(v), SysStringLen(*V_BSTRREF(v)));
    return std::string();
}

long NumberOf(const VARIANT* v)
{
    v = Deref(v);
    if (!v) return 0;
    VARIANT copy;
    VariantInit(&copy);
    long n = 0;
    if (SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT*>(v), 0, VT_I4))) n = V_I4(&copy);
    VariantClear(&copy);
    return n;
}

std::vector<uint8_t> BytesOf(const VARIANT* v)
{
    std::vector<uint8_t> out;
    v = Deref(v);
    if (!v || V_VT(v) != (VT_ARRAY | VT_UI1) || !V_ARRAY(v)) return out;
    SAFEARRAY* a = V_ARRAY(v);
    LONG lo = 0, hi = -1;
    if (SafeArrayGetDim(a) != 1 || FAILED(SafeArrayGetLBound(a, 1, &lo)) || FAILED(SafeArrayGetUBound(a, 1, &hi)) ||
        hi < lo)
        return out;
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(a, &data)) || !data) return out;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    out.assign(p, p + (hi - lo + 1));
    SafeArrayUnaccessData(a);
    return out;
}

void SetCancel(VARIANT* v, BOOL cancel)
{
    if (v && V_VT(v) == (VT_BYREF | VT_BOOL) && V_BOOLREF(v)) *V_BOOLREF(v) = cancel ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

CHtmlView::CHtmlView() : m_pBrowserApp(nullptr) {}

CHtmlView::~CHtmlView()
{
    ReleaseBrowser();
}

BOOL CHtmlView::Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                       void*)
{
    if (m_hWnd) return FALSE;
    if (!CreateEx(0, className, title, style, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                  parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return FALSE;
    RECT client;
    GetClientRect(&client);
    if (!m_host.Create(CLSID_WebBrowser, m_hWnd, client) ||
        FAILED(m_host.QueryControl(IID_IWebBrowser2, reinterpret_cast<void**>(&m_pBrowserApp))) || !m_pBrowserApp) {
        m_pBrowserApp = nullptr;
        m_host.Destroy();
        // The window goes without its object being deleted by it: the creator still owns it.
        HWND h = UnsubclassWindow();
        ::DestroyWindow(h);
        return FALSE;
    }
    m_host.Advise(DIID_DWebBrowserEvents2, this);
    return TRUE;
}

void CHtmlView::ReleaseBrowser()
{
    if (m_pBrowserApp) {
        m_pBrowserApp->Release();
        m_pBrowserApp = nullptr;
    }
    m_host.Destroy();
}

void CHtmlView::OnBeforeNavigate2(const char*, DWORD, const char*, const std::vector<uint8_t>&, const char*, BOOL*) {}

LRESULT CHtmlView::OnDestroy()
{
    ReleaseBrowser();
    return Default();
}

LRESULT CHtmlView::OnMouseActivate(HWND, UINT, UINT)
{
    LRESULT r = Default();
    if (r == MA_NOACTIVATE || r == MA_NOACTIVATEANDEAT) return r;
    if (::GetFocus() != m_hWnd && !::IsChild(m_hWnd, ::GetFocus())) ::SetFocus(m_hWnd);
    return MA_ACTIVATE;
}

LRESULT CHtmlView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE: {
        LRESULT r = Default();
        RECT client = {0, 0, LOWORD(lParam), HIWORD(lParam)};
        m_host.Move(client);
        return r;
    }
    case WM_DESTROY: return OnDestroy();
    case WM_MOUSEACTIVATE: return OnMouseActivate(reinterpret_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam));
    case WM_NCDESTROY:
        // Whatever the destroy handling did, nothing of the browser outlives the window.
        ReleaseBrowser();
        return Default();
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CHtmlView::PostNcDestroy()
{
    delete this;
}

void CHtmlView::OnControlEvent(DISPID dispid, DISPPARAMS* p)
{
    VARIANT* a = p->rgvarg;
    const UINT n = p->cArgs;
    switch (dispid) {
    case DISPID_BEFORENAVIGATE2: {
        if (n < 7) return;
        BOOL cancel = FALSE;
        std::string url = TextOf(&a[5]), frame = TextOf(&a[3]), headers = TextOf(&a[1]);
        OnBeforeNavigate2(url.c_str(), static_cast<DWORD>(NumberOf(&a[4])), frame.c_str(), BytesOf(&a[2]),
                          headers.c_str(), &cancel);
        SetCancel(&a[0], cancel);
        break;
    }
    case DISPID_NAVIGATECOMPLETE2:
        if (n >= 2) OnNavigateComplete2(TextOf(&a[0]).c_str());
        break;
    case DISPID_DOCUMENTCOMPLETE:
        if (n >= 2) OnDocumentComplete(TextOf(&a[0]).c_str());
        break;
    case DISPID_NAVIGATEERROR: {
        if (n < 5) return;
        BOOL cancel = FALSE;
        OnNavigateError(TextOf(&a[3]).c_str(), TextOf(&a[2]).c_str(), static_cast<DWORD>(NumberOf(&a[1])), &cancel);
        SetCancel(&a[0], cancel);
        break;
    }
    default: break;
    }
}
