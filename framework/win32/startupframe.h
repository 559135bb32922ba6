// The frame window of the framework's start-up until the game's own frame takes its place: it
// registers with the hall and the communication thread, takes the hall's copy-data blocks (only
// from the hall window), runs the enter request once the enter data matches, receives the
// server's notifications, watches the hall window, and on close leaves the table, reports the
// exit to the hall and stops the communication thread.
#pragma once
#include <cstdint>

#include "winlib/wnd.h"

const UINT WM_FRAME_ENTER_DATA_OK = 0x8615;
const UINT WM_FRAME_SEND_ENTER = 0x8616;

class CStartupFrame : public CWnd {
public:
    CStartupFrame();
    BOOL Create(const char* title);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }
    bool Entered() const { return m_entered; }

protected:
    virtual void OnDisconnect();
    virtual void OnNotify(int32_t code, const char* data, int32_t length);

private:
    void OnCopyData(HWND sender, const COPYDATASTRUCT* data);
    void OnClose();
    bool m_entered;
    bool m_closing;
    // Steps towards the enter request, so that the step messages (which any process can post)
    // act once each and in turn: 0 no enter data, 1 data applied, 2 enter asked for, 3 sent.
    int m_enterStep;
};
