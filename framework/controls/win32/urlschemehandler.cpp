/*
 * Carries a link from the browser's event to a later window message. Handle posts the object's own
 * pointer to the view's window, and RunPosted, given that message, calls Execute and deletes the
 * object. The registered-block list joins the two ends, and the address is judged at Execute, not
 * when it is posted.
 */
#include "framework/controls/win32/urlschemehandler.h"

#include "framework/controls/urlscheme.h"
#include "framework/controls/win32/fixhtmlview.h"
#include "framework/weburl.h"
#include "framework/win32/gameapp.h"
#include "zel/zellog.h"
#include "zel/zelposted.h"

// A null url becomes an empty address. The view is kept as a plain pointer and not owned, so it
// must outlive the handler.
CUrlSchemeHandler::CUrlSchemeHandler(CFixHtmlView* view, const char* url) : m_Url(url ? url : ""), m_View(view) {}

bool CUrlSchemeHandler::IsOldScheme()
{
    return IsOldSchemeUrl(m_Url);
}

bool CUrlSchemeHandler::IsNewScheme()
{
    return IsNewSchemeUrl(m_Url);
}

bool CUrlSchemeHandler::IsAboutBlank()
{
    return IsAboutBlankUrl(m_Url);
}

bool CUrlSchemeHandler::IsHttp()
{
    return IsHttpSchemeUrl(m_Url);
}

bool CUrlSchemeHandler::IsAppScheme()
{
    return IsAppSchemeUrl(m_Url);
}

std::string CUrlSchemeHandler::ToHttpUrl()
{
    return SchemeToHttpUrl(m_Url);
}

bool CUrlSchemeHandler::IsAllowed()
{
    std::string address = ToHttpUrl();
    if (!IsWebAddress(address)) return false;
    // Without a view, or with its filter off, the web address check alone decides.
    return !m_View || !m_View->m_bNavigateFilter || m_View->IsAllowedUrl(address.c_str()) == 1;
}

int CUrlSchemeHandler::Handle()
{
    if (!IsOldScheme() && !IsNewScheme()) return 0;
    if (!m_View || !m_View->m_hWnd) return 0;
    // Registered before posting so that the entry exists whenever the message is handled; a failed
    // post takes it back, and the caller still owns the handler.
    RegisterPostedBlock(this);
    if (!::PostMessageA(m_View->m_hWnd, WM_URL_SCHEME, reinterpret_cast<WPARAM>(this), 0)) {
        TakePostedBlock(this);
        return 0;
    }
    return 1;
}

int CUrlSchemeHandler::Execute()
{
    if (!IsAllowed()) {
        ZelLog::Printf("link %s refused: not an allowed http or https address", m_Url.c_str());
        return 0;
    }
    CGameApp* app = GetGameApp();
    if (!app) return 0;
    std::string address = ToHttpUrl();
    if (IsNewScheme()) {
        app->OpenUrl(address, true);
    } else if (m_View && m_View->m_hWnd) {
        m_View->Navigate(app->BuildSignedUrl(address, true).c_str());
    }
    return 1;
}

bool CUrlSchemeHandler::RunPosted(WPARAM wParam)
{
    CUrlSchemeHandler* handler = reinterpret_cast<CUrlSchemeHandler*>(wParam);
    // Until the lookup succeeds, the pointer is only a key and must not be dereferenced.
    if (!TakePostedBlock(handler)) {
        ZelLog::Printf("link scheme message with a handler this program did not post dropped");
        return false;
    }
    handler->Execute();
    delete handler;
    return true;
}
