#include "framework/controls/win32/gamehtmlctrl.h"

#include <mshtml.h>

#include <string>

#include "framework/controls/win32/urlschemehandler.h"
#include "zel/zellog.h"

namespace {

// A wide text in the ANSI code page (no best-fit mapping: an unmapped character never equals
// a byte of the caller's text).
std::string ToAnsi(BSTR text)
{
    if (!text) return std::string();
    int wide = static_cast<int>(SysStringLen(text));
    if (!wide) return std::string();
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, wide, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text, wide, &out[0], n, "\x01", nullptr);
    return out;
}

}  // namespace

void CGameHtmlCtrl::OnBeforeNavigate2(const char* url, DWORD flags, const char* targetFrameName,
                                      const std::vector<uint8_t>& postedData, const char* headers, BOOL* cancel)
{
    CUrlSchemeHandler* handler = new CUrlSchemeHandler(this, url);
    if (handler->IsOldScheme() || handler->IsNewScheme()) {
        // The browser never opens a scheme address itself; the handler does, after the checks.
        *cancel = TRUE;
        if (!handler->IsAllowed()) {
            ZelLog::Printf("link %s refused: not an allowed http or https address", url ? url : "");
            delete handler;
        } else if (!handler->Handle()) {
            delete handler;
        }
        return;
    }
    delete handler;
    CHtmlCtrl::OnBeforeNavigate2(url, flags, targetFrameName, postedData, headers, cancel);
}

int CGameHtmlCtrl::ClickLinkByText(const char* text)
{
    if (!m_pBrowserApp || !text) return 0;
    IDispatch* dispatch = nullptr;
    if (FAILED(m_pBrowserApp->get_Document(&dispatch)) || !dispatch) return 0;
    IHTMLDocument2* document = nullptr;
    HRESULT hr = dispatch->QueryInterface(IID_IHTMLDocument2, reinterpret_cast<void**>(&document));
    dispatch->Release();
    if (FAILED(hr) || !document) return 0;
    int clicked = 0;
    IHTMLElementCollection* links = nullptr;
    if (SUCCEEDED(document->get_links(&links)) && links) {
        long count = 0;
        links->get_length(&count);
        for (long i = 0; i < count; ++i) {
            VARIANT index, none;
            VariantInit(&index);
            VariantInit(&none);
            index.vt = VT_I4;
            index.lVal = i;
            IDispatch* item = nullptr;
            if (FAILED(links->item(index, none, &item)) || !item) continue;
            IHTMLElement* element = nullptr;
            if (SUCCEEDED(item->QueryInterface(IID_IHTMLElement, reinterpret_cast<void**>(&element))) && element) {
                BSTR inner = nullptr;
                if (SUCCEEDED(element->get_innerText(&inner)) && ToAnsi(inner) == text) {
                    element->click();
                    ++clicked;
                }
                if (inner) SysFreeString(inner);
                element->Release();
            }
            item->Release();
        }
        links->Release();
    }
    document->Release();
    return clicked;
}

LRESULT CGameHtmlCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_URL_SCHEME) {
        CUrlSchemeHandler::RunPosted(wParam);
        return 0;
    }
    return CHtmlCtrl::WindowProc(message, wParam, lParam);
}
