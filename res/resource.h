// Resource ids of dovi.exe.
#pragma once
#define IDI_DOVI 151
#define IDD_COMM_WAIT 142
#define IDC_WAIT_BAR 1008
#define IDC_WAIT_TEXT 1009
