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
    // Modal: creates the dialog, disables the owner and runs a message loop of its own until
    // EndDialog; the result given to EndDialog, -1 when the dialog cannot be made. A WM_QUIT seen
    // by the loop ends it and is posted again for the outer loop.
    INT_PTR DoModal(UINT templateId, HWND parent);
    // Ends a modal loop with the result (the window is destroyed when the loop returns).
    void EndDialog(INT_PTR result);
    // Keyboard navigation of the dialog (IsDialogMessage).
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend INT_PTR CALLBACK WinlibDlgProc(HWND, UINT, WPARAM, LPARAM);
    bool m_defaulted;
    bool m_modal;
    bool m_ended;
    INT_PTR m_result;
};

INT_PTR CALLBACK WinlibDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
