#include "game/win32/cardgameskin.h"

int CCardGameSkin::GetButtonWidth()
{
    const int w = CSkinConfig::GetButtonWidth();
    return w > 0 ? w : kDefaultButtonWidth;
}

int CCardGameSkin::GetButtonHeight()
{
    const int h = CSkinConfig::GetButtonHeight();
    return h > 0 ? h : kDefaultButtonHeight;
}
