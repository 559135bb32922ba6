// Dialogs from the program's dialog templates. A handler that calls Default() leaves the message
// to the dialog manager's own handling (after the handler returns).
#pragma once
#include "winlib/wnd.h"

class CDialog : public CWnd {
public:
    CDialog();
    ~CDialog() override;

    // Modeless: creates the dialog from the template with the parent's window as owner.
    BOOL Create(UINT templateId, CWnd* parent);
    BOOL Create(UINT templateId, HWND parent);
    virtual BOOL OnInitDialog() { return TRUE; }

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend INT_PTR CALLBACK WinlibDlgProc(HWND, UINT, WPARAM, LPARAM);
    bool m_defaulted;
};

INT_PTR CALLBACK WinlibDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
