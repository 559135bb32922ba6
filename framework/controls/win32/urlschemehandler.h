// The platform's link schemes in the client's web panes. A page's "lqwold:" link opens in the same
// pane and a "lqwnew:" link in the user's browser, each as an "http" address signed with the
// user's identity. The handler is made for one address that the browser is about to open; it
// takes the address over (the navigation is cancelled) and carries the opening out from a posted
// message (0x85B9) after the browser's event has returned. A scheme address is opened only when
// its http form is a plain web address that the pane's allowed-host filter lets through, the same
// checks any navigation of the pane passes.
#pragma once
#include <windows.h>

#include <string>

class CFixHtmlView;

const UINT WM_URL_SCHEME = 0x85B9;  // wParam a handler the view itself posted

class CUrlSchemeHandler {
public:
    CUrlSchemeHandler(CFixHtmlView* view, const char* url);
    virtual ~CUrlSchemeHandler() {}

    virtual bool IsOldScheme();
    virtual bool IsNewScheme();
    virtual bool IsAboutBlank();
    virtual bool IsHttp();
    virtual bool IsAppScheme();
    // An old or new scheme address is posted to the view (0x85B9, which then owns the handler):
    // 1. Anything else: 0, and the caller keeps the handler.
    virtual int Handle();
    // Opens the address (in the pane or the browser); 1 when it was opened, 0 when refused.
    virtual int Execute();
    // "http" followed by the address from its first ':' on.
    virtual std::string ToHttpUrl();
    // True when the http form may be opened: a plain http or https address whose host the view's
    // filter allows (when its filter is on).
    virtual bool IsAllowed();

    // The handler of a 0x85B9 message: runs and deletes it when this program posted it; a
    // message from elsewhere is dropped. True when a handler ran.
    static bool RunPosted(WPARAM wParam);

    std::string m_Url;
    CFixHtmlView* m_View;
};
