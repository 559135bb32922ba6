#include "winlib/dialog.h"

#include "winlib/winthread.h"

CDialog::CDialog() : m_defaulted(false) {}

CDialog::~CDialog() {}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    return Create(templateId, parent ? parent->m_hWnd : nullptr);
}

BOOL CDialog::Create(UINT templateId, HWND parent)
{
    if (m_hWnd)
        return FALSE;
    HWND h = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), parent, &WinlibDlgProc,
                                reinterpret_cast<LPARAM>(this));
    return h != nullptr;
}

LRESULT CDialog::DefWindowProc(UINT, WPARAM, LPARAM)
{
    m_defaulted = true;
    return 0;
}

INT_PTR CALLBACK WinlibDlgProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDialog* dlg = nullptr;
    if (message == WM_INITDIALOG) {
        dlg = reinterpret_cast<CDialog*>(lParam);
        if (!dlg)
            return TRUE;
        dlg->AttachHandle(hwnd);
        return dlg->OnInitDialog();
    }
    dlg = static_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
    if (!dlg)
        return FALSE;
    bool saved = dlg->m_defaulted;
    dlg->m_defaulted = false;
    LRESULT r = dlg->Dispatch(message, wParam, lParam);
    bool defaulted = dlg->m_defaulted;
    dlg->m_defaulted = saved;
    if (message == WM_NCDESTROY) {
        dlg->DetachHandle();
        CWinThread* thread = AfxGetThread();
        if (thread && thread->m_pMainWnd == dlg) {
            thread->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
        dlg->PostNcDestroy();
        return FALSE;
    }
    if (defaulted)
        return FALSE;
    switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
        return static_cast<INT_PTR>(r);
    default:
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, r);
        return TRUE;
    }
}
