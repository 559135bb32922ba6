// Resource ids of dovi.exe.
#pragma once
// Gives the icon, dialogs and controls the numbers by which code and resources refer to them.
#define IDI_DOVI 151
#define IDD_TABLE_VIEW 140
#define IDD_CHAT_VIEW 258
#define IDC_CHAT_TEXT 1005
#define IDD_COMM_WAIT 142
#define IDC_WAIT_BAR 1008
#define IDC_WAIT_TEXT 1009
#define IDD_GAME_MSGBOX 143
#define IDC_MSGBOX_TEXT 1010
#define IDC_MSGBOX_COUNT 1011
#define IDC_MSGBOX_ICON 1012
