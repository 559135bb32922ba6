/*
 * Lets the user change two on/off settings in a modal dialog that works on its own copy. Opening
 * it sets the check boxes from the copy, and only OK reads them back, so after a cancel the copy
 * is as it was passed in. The caller has to fetch the result from m_Settings.
 */
#include "game/win32/settingsdlg.h"

#include "game/win32/gameresources.h"

INT_PTR CGameSettingsDlg::DoModal(HWND parent)
{
    return CDialog::DoModal(IDD_GAME_SETTINGS, parent);
}

BOOL CGameSettingsDlg::OnInitDialog()
{
    ::CheckDlgButton(m_hWnd, IDC_SETTING_SOUND, m_Settings.m_SoundEffect ? BST_CHECKED : BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, IDC_SETTING_REJECT_VIEW, m_Settings.m_RejectKanPaiAsk ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
}

LRESULT CGameSettingsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        // Both boxes are read before EndDialog, while the dialog's controls still exist.
        m_Settings.m_SoundEffect = ::IsDlgButtonChecked(m_hWnd, IDC_SETTING_SOUND) == BST_CHECKED ? 1 : 0;
        m_Settings.m_RejectKanPaiAsk = ::IsDlgButtonChecked(m_hWnd, IDC_SETTING_REJECT_VIEW) == BST_CHECKED ? 1 : 0;
        EndDialog(1);
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(2);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
