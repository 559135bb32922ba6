// The framework's browser control (in place of a static control): it carries out the platform's
// link schemes of its pages (urlschemehandler.h) and clicks a link of its page by the link's
// text.
#pragma once
#include <windows.h>

#include "framework/controls/win32/fixhtmlview.h"

class CGameHtmlCtrl : public CHtmlCtrl {
public:
    // Invokes the click of every link of the loaded page whose inner text is exactly the text
    // (in the ANSI code page, byte for byte), in the page's order; the number clicked.
    virtual int ClickLinkByText(const char* text);

    void OnBeforeNavigate2(const char* url, DWORD flags, const char* targetFrameName,
                           const std::vector<uint8_t>& postedData, const char* headers, BOOL* cancel) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};
