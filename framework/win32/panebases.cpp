#include "framework/win32/chatview.h"
#include "framework/win32/playerview.h"

IMPLEMENT_DYNAMIC(CGameChatView, CGameFormView)
IMPLEMENT_DYNAMIC(CGamePlayerView, CGameFormView)
