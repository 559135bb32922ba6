// The game's skin configuration: the framework's, with the button pane's values of the current
// skin's skin.ini (section DLGBAR).
#pragma once
#include "framework/win32/skinconfig.h"

class CCardGameSkin : public CSkinConfig {
public:
    int GetBtnTopOffset() { return GetSkinInt("DLGBAR", "BTNTopOffset", 0); }
    int GetBtnInterval() { return GetSkinInt("DLGBAR", "BTNInterval", 4); }
    // The button pane's buttons. A skin that gives no size (or no skin at all) gets the size the
    // captions need, so the buttons never vanish.
    int GetButtonWidth() override;
    int GetButtonHeight() override;

    static constexpr int kDefaultButtonWidth = 50;
    static constexpr int kDefaultButtonHeight = 24;
};
