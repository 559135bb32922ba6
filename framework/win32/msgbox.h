// The framework's own message boxes: a count of seconds left that closes the box when it runs out,
// the hall's window title, an icon and button style, and captions of the caller's choice.
// CGameMsgBox runs modally; CGameMsgBoxModeless lives on the heap, may open a web address from its
// OK button, and when it goes away asks the application's main window to close.
#pragma once
#include <windows.h>

#include <string>

#include "winlib/dialog.h"

const int IDD_GAME_MSGBOX = 143;
const int IDC_MSGBOX_TEXT = 1010;
const int IDC_MSGBOX_COUNT = 1011;
const int IDC_MSGBOX_ICON = 1012;

class CGameMsgBox : public CDialog {
public:
    CGameMsgBox(UINT templateId, HWND parent);
    ~CGameMsgBox() override;

    // Runs the box modally: 1 for button 1, 2 for button 2 (-1 when it cannot be made).
    INT_PTR DoModal();

    std::string m_OkCaption;
    std::string m_CancelCaption;
    std::string m_Text;
    int m_FocusOk;
    int m_HideCancel;
    int m_ExtraHeight;
    int m_ExtraWidth;
    int m_Seconds;
    COLORREF m_TextColor;
    UINT_PTR m_TimerId;
    int m_Style;

    virtual void DisableCancel();
    virtual void MeasureText();
    virtual void GrowHeight();
    virtual void GrowWidth();
    virtual void CenterSingleButton();

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Enter or Space anywhere in the box is button 1.
    BOOL PreTranslateMessage(MSG* msg) override;

protected:
    virtual void OnOK();
    virtual void OnCancel();
    void StopTimer();
    // Moves a control of the box by (dx, dy) and grows it by (dw, dh).
    void ShiftControl(int id, int dx, int dy, int dw, int dh);

    UINT m_templateId;
    HWND m_parent;
};

class CGameMsgBoxModeless : public CGameMsgBox {
public:
    explicit CGameMsgBoxModeless(HWND parent);

    // Creates and shows the box (centred over the parent); false when it cannot be made, and the
    // object is then the caller's to delete.
    BOOL CreateAndShow();

    std::string m_Link;
    int m_SignLink;

    BOOL OnInitDialog() override;
    void PostNcDestroy() override;

protected:
    void OnOK() override;
    void OnCancel() override;
};
