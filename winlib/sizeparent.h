// The layout message that a frame sends its control bars: each bar takes its room out of the free
// rectangle and moves there. The message carries a pointer, so a bar follows it only while its
// frame is sending it (SendSizeParent registers the record for the time of the call).
#pragma once
#include <windows.h>

constexpr UINT WM_SIZEPARENT = 0x0361;

struct AFX_SIZEPARENTPARAMS {
    HDWP hDWP;  // deferred positioning, or null to move at once
    RECT rect;  // the free rectangle, made smaller by each bar
    SIZE sizeTotal;
    BOOL bStretch;
};

// Sends WM_SIZEPARENT to the child with the record registered.
LRESULT SendSizeParent(HWND child, AFX_SIZEPARENTPARAMS* params);
// In a bar's handler: the record when the frame is sending it at the moment, else null.
AFX_SIZEPARENTPARAMS* RegisteredSizeParent(LPARAM lParam);
