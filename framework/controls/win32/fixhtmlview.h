// The framework's web views: an HTML view with its own navigation call (post data and headers)
// and a navigation filter that lets the browser go only to "javascript:" addresses and to the
// hosts of an enciphered host list; the same view as a child control in place of a static control
// of a dialog. (The interface holder of the form panes is in interfaceholder.h.)
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "winlib/htmlview.h"

class CFixHtmlView : public CHtmlView {
public:
    CFixHtmlView();
    ~CFixHtmlView() override;

    // Sends the browser to the address; post data of length 0 counts as a zero-terminated text.
    // The browser's before-navigate event then judges this address like any other.
    void Navigate(const char* url, DWORD flags = 0, const char* targetFrameName = nullptr,
                  const char* headers = nullptr, const void* postData = nullptr, DWORD postLength = 0);
    void EnableNavigateFilter(int on);
    void SetHostListFile(const char* path);

    void OnBeforeNavigate2(const char* url, DWORD flags, const char* targetFrameName,
                           const std::vector<uint8_t>& postedData, const char* headers, BOOL* cancel) override;
    // 1 when the address may be opened: a "javascript:" address, or an http or https address
    // whose host the list allows.
    virtual int IsAllowedUrl(const char* url);
    // Appends the host list file's entries (lower case) and returns the number the list then
    // holds; 0 when the file cannot be opened.
    virtual int LoadHostList(std::vector<std::string>& list);

    int m_bNavigateFilter;
    std::string m_strHostListFile;
};

// The view as a child control of a dialog or form. It belongs to the pane that holds it: the
// destruction of its window does not delete it.
class CHtmlCtrl : public CFixHtmlView {
public:
    CHtmlCtrl();
    ~CHtmlCtrl() override;
    // Puts the browser in the place of the parent's static control `id` (same rectangle and
    // identifier); 0 without such a control.
    BOOL CreateFromStatic(UINT id, CWnd* parent);
    void PostNcDestroy() override {}

protected:
    // Only the plain window handling: the control has no document or frame to detach from.
    LRESULT OnDestroy() override;
    // The default window processing instead of the view's activation.
    LRESULT OnMouseActivate(HWND topLevel, UINT hitTest, UINT message) override;
};
