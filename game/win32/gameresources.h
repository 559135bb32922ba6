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
// The player detail dialog.
const UINT IDI_GAME_ICON = 151;
const UINT IDD_PLAYER_DETAIL = 146;
const int IDC_DETAIL_CLOSE = 1034;
const int IDC_DETAIL_REFRESH = 1035;
const int IDC_DETAIL_NAME = 1040;
const int IDC_DETAIL_SECOND_NAME = 1042;
const int IDC_DETAIL_WEALTH = 1043;
const int IDC_DETAIL_SILVER = 1044;
const int IDC_DETAIL_EXPERIENCE = 1045;
const int IDC_DETAIL_NET_SPEED = 1046;
const int IDC_DETAIL_LEVEL = 1047;
const int IDC_DETAIL_DISCONNECTS = 1048;
const int IDC_DETAIL_SCORE = 1049;
const int IDC_DETAIL_WINS = 1050;
const int IDC_DETAIL_LOSSES = 1051;
const int IDC_DETAIL_DRAWS = 1052;
const int IDC_DETAIL_WIN_RATE = 1053;
const int IDC_DETAIL_FRIEND = 1054;
const int IDC_DETAIL_UNWELCOME = 1055;
const int IDC_DETAIL_WATCHED = 1056;
// The leave request: the dialog and another player's request.
const UINT IDD_LEAVE_POPUP = 290;
const UINT IDD_LEAVE_REQUEST = 291;
const int IDC_LEAVE_PORTRAIT = 1906;
const int IDC_LEAVE_CAPTION = 1907;
const int IDC_LEAVE_NAME = 1908;
const int IDC_LEAVE_AGREE = 1909;
const int IDC_LEAVE_REFUSE = 1910;
const int IDC_LEAVE_REASON = 1911;
const int IDC_LEAVE_SEND = 1912;
const int IDC_LEAVE_SHOWN_REASON = 1913;
