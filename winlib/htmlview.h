// A view that shows web pages through the system's web browser control: the view window holds
// the control over its whole client area, keeps its IWebBrowser2 and turns the control's events
// into virtual calls. The object deletes itself when its window is destroyed.
#pragma once
#include <windows.h>
#include <exdisp.h>

#include <cstdint>
#include <vector>

#include "winlib/olecontrol.h"
#include "winlib/wnd.h"

class CHtmlView : public CWnd, private COleEventHandler {
public:
    CHtmlView();
    ~CHtmlView() override;

    // Creates the view window (the library's class when className is null) and the browser in it;
    // false when either cannot be made (a view window made without a browser is destroyed again).
    virtual BOOL Create(const char* className, const char* title, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                        void* context = nullptr);

    // The browser's automation interface (null before Create).
    IWebBrowser2* m_pBrowserApp;

    // Before the browser goes to an address: set *cancel to stop it. Addresses are read into the
    // ANSI code page without best-fit mapping; a character that has no ANSI form becomes 0x01.
    virtual void OnBeforeNavigate2(const char* url, DWORD flags, const char* targetFrameName,
                                   const std::vector<uint8_t>& postedData, const char* headers, BOOL* cancel);
    virtual void OnNavigateComplete2(const char* url) {}
    virtual void OnDocumentComplete(const char* url) {}
    virtual void OnNavigateError(const char* url, const char* frame, DWORD statusCode, BOOL* cancel) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override;

protected:
    // The view's handling of WM_DESTROY: the browser is closed and released.
    virtual LRESULT OnDestroy();
    // The view's handling of WM_MOUSEACTIVATE: the view takes the focus.
    virtual LRESULT OnMouseActivate(HWND topLevel, UINT hitTest, UINT message);
    // Closes and releases the browser (also run by the destructor).
    void ReleaseBrowser();

private:
    void OnControlEvent(DISPID dispid, DISPPARAMS* params) override;
    COleControlHost m_host;
};
