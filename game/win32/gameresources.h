// Resource ids of the game's windows (res/dovi.rc holds the resources; res/resource.h the same
// numbers for the resource compiler).
#pragma once
#include <windows.h>

const UINT IDR_GAME_MAINFRAME = 128;  // the main window's icon and title
const UINT IDD_SCORE_BOARD = 132;
const UINT IDD_DIALOG_BAR = 141;
const UINT IDD_PLAYER_VIEW = 144;
const UINT IDD_GAME_SETTINGS = 145;
const UINT IDD_GAME_CHAT_VIEW = 147;
const UINT IDD_CHAT_PLACEHOLDER = 259;
const UINT IDD_BUTTON_PANE = 280;
const int IDC_GAME_CHAT_TEXT = 1005;
const int IDC_SETTING_SOUND = 1032;
const int IDC_SETTING_REJECT_VIEW = 1067;
// The button pane's buttons.
const int IDC_BUTTON_RULES = 1001;
const int IDC_BUTTON_SETTINGS = 1002;
const int IDC_BUTTON_SPARE = 1003;
const int IDC_BUTTON_CLOSE = 1004;
