// The owner-drawn menu's arithmetic: the menu resource template read into items, the padding that
// aligns shortcut texts, the measured item size, the item geometry of both drawing looks, the
// lightened colours and the check-mark tick.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Menu flags of the template and of Windows.
enum : uint32_t {
    kMenuFlagGrayed = 0x0001,
    kMenuFlagPopup = 0x0010,
    kMenuFlagEnd = 0x0080,
    kMenuFlagOwnerDraw = 0x0100,
    kMenuFlagByPosition = 0x0400,
    kMenuFlagSeparator = 0x0800,
};

struct MenuTemplateItem {
    uint16_t flags;  // as in the template, MF_END included
    uint16_t id;     // 0 for popups
    std::u16string text;
};

// Reads a standard menu template (version, header size, then the items). False when the data
// ends inside an item, a text has no terminator, or the levels do not close; the items read
// before stay in `items`.
bool ParseMenuTemplate(const uint8_t* data, size_t size, std::vector<MenuTemplateItem>& items);

// The texts of one popup with every text that holds a tab padded with blanks before its first
// tab until the part before it is at least as wide as the widest such part (or whole text) plus
// one blank.
using MenuTextWidth = std::function<int32_t(const std::u16string&)>;
void AlignShortcutTexts(std::vector<std::u16string>& texts, const MenuTextWidth& width);

// The text before the first tab and the text after the last tab (empty without a tab).
void SplitMenuText(const std::string& text, std::string* head, std::string* shortcut);

struct MenuSize {
    int32_t width, height;
};
MenuSize MeasureMenuItem(bool separator, int32_t textWidth, int32_t imageWidth, int32_t imageHeight,
                         int32_t systemMenuHeight);

struct MenuRect {
    int32_t left, top, right, bottom;
};
struct MenuItemGeometry {
    int32_t dy;
    MenuRect imageBox;
    MenuRect textRect;
    MenuRect shortcutRect;
    int32_t classicImageX, flatImageX, imageY;
};
MenuItemGeometry ComputeMenuItemGeometry(const MenuRect& item, int32_t imageWidth, int32_t imageHeight);

// Each of red, green and blue moved towards 255 by the factor (0 < factor <= 1); other factors
// leave the colour.
uint32_t LightenColor(uint32_t color, double factor);

// The check tick: column i (x + i, for i from 0 to 6) runs three pixels down from tickTop[i] + y.
constexpr int32_t kMenuTickTops[7] = {2, 3, 4, 3, 2, 1, 0};
