#include "winlib/dialog.h"

#include "winlib/winthread.h"

CDialog::CDialog() : m_defaulted(false), m_modal(false), m_ended(false), m_result(-1) {}

CDialog::~CDialog() {}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    return Create(templateId, parent ? parent->m_hWnd : nullptr);
}

BOOL CDialog::Create(UINT templateId, HWND parent)
{
    if (m_hWnd) return FALSE;
    HWND h = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId), parent, &WinlibDlgProc,
                                reinterpret_cast<LPARAM>(this));
    return h != nullptr;
}

INT_PTR CDialog::DoModal(UINT templateId, HWND parent)
{
    if (m_hWnd) return -1;
    m_modal = true;
    m_ended = false;
    m_result = -1;
    if (!Create(templateId, parent)) {
        m_modal = false;
        return -1;
    }
    bool disabled = parent && ::IsWindowEnabled(parent);
    if (disabled) ::EnableWindow(parent, FALSE);
    ShowWindow(SW_SHOW);
    CWinThread* thread = AfxGetThread();
    MSG msg;
    while (!m_ended && m_hWnd) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        if (!msg.hwnd) {
            if (thread && thread->OnThreadMessage(msg.message, msg.wParam, msg.lParam)) continue;
        } else if (WalkPreTranslateTree(&msg)) {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (disabled) {
        ::EnableWindow(parent, TRUE);
        ::SetActiveWindow(parent);
    }
    DestroyWindow();
    m_modal = false;
    return m_result;
}

void CDialog::EndDialog(INT_PTR result)
{
    m_result = result;
    m_ended = true;
    if (m_hWnd) ::PostMessageA(m_hWnd, WM_NULL, 0, 0);  // wakes the modal loop
}

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    if (!m_hWnd || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
    return ::IsDialogMessageA(m_hWnd, msg);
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
        if (!dlg) return TRUE;
        dlg->AttachHandle(hwnd);
        return dlg->OnInitDialog();
    }
    dlg = static_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
    if (!dlg) return FALSE;
    bool saved = dlg->m_defaulted;
    dlg->m_defaulted = false;
    bool deleted = false;
    LRESULT r = dlg->Dispatch(message, wParam, lParam, deleted);
    if (deleted) return TRUE;  // the object went with its owner: handled, and nothing more of it
    bool defaulted = dlg->m_defaulted;
    dlg->m_defaulted = saved;
    if (message != WM_NCDESTROY && dlg->RunPendingNcDestroy())
        return defaulted ? FALSE : TRUE;  // the object may be gone
    if (message == WM_NCDESTROY) {
        dlg->DetachHandle();
        CWinThread* thread = AfxGetThread();
        if (thread && thread->m_pMainWnd == dlg) {
            thread->m_pMainWnd = nullptr;
            PostQuitMessage(0);
        }
        dlg->NcDestroyDone();
        return FALSE;
    }
    if (defaulted) return FALSE;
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
    case WM_QUERYDRAGICON: return static_cast<INT_PTR>(r);
    default: SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, r); return TRUE;
    }
}
