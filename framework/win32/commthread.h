// The communication thread: receives the library's notifications and forwards them to the main
// frame, and owns the modeless wait dialog in which short texts appear without blocking the
// main thread. Everything reaches it as thread messages.
//
// Heap blocks in these messages are registered (zel/zelposted.h) by their sender and taken by
// their receiver: the wait texts (0x8550), the skin path for the wait dialog (0x85B4: register the
// 260-byte path before sending it; the dialog answers 1 when it took and freed it) and the
// notifications that the thread forwards to the frame (0x7E9: the frame takes the connection
// header with TakePostedBlock before it reads or frees the two blocks, and drops a message whose
// header is not registered).
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "framework/controls/win32/colorbar.h"
#include "winlib/dialog.h"
#include "winlib/winthread.h"

const UINT WM_WAIT_SKIN_PATH = 0x85B4;
const int IDD_COMM_WAIT = 142;
const int IDC_WAIT_BAR = 1008;
const int IDC_WAIT_TEXT = 1009;

class CCommWaitDlg : public CDialog {
public:
    CCommWaitDlg();
    ~CCommWaitDlg() override;

    void ShowText(const char* text, int seconds);
    void LoadSkinResources();
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    CColorBar& ColorBar() { return m_bar; }
    bool HasBackground() const { return m_background != nullptr; }

private:
    void DrawBackground(HDC dc);

    UINT_PTR m_hideTimer;
    HBITMAP m_background;
    CColorBar m_bar;
    std::string m_skinIni;
};

class CGameCommThread : public CWinThread {
public:
    CGameCommThread();
    ~CGameCommThread() override;

    BOOL InitInstance() override;
    BOOL OnThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    CCommWaitDlg& WaitDialog() { return m_dialog; }
    HWND FrameWnd() const { return m_frame; }

private:
    void ForwardDelivery(WPARAM wParam, LPARAM lParam);
    CWnd m_hidden;
    HWND m_frame;
    // Deliveries that came before the frame was registered (a closed or error notice during the
    // version check among them), forwarded once it is; bounded.
    std::vector<std::pair<WPARAM, LPARAM>> m_early;
    CCommWaitDlg m_dialog;
};
