// Identifiers of the window controls' test resources.
#pragma once
#define IDD_TEST_POPUP 900
#define IDC_TEST_POPUP_TEXT 901
#define IDM_TEST_PLAYER 910
