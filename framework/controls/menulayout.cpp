#include "framework/controls/menulayout.h"

#include <algorithm>

namespace {

bool ReadWord(const uint8_t* data, size_t size, size_t* at, uint16_t* value)
{
    if (*at + 2 > size) return false;
    *value = static_cast<uint16_t>(data[*at] | (data[*at + 1] << 8));
    *at += 2;
    return true;
}

bool ReadText(const uint8_t* data, size_t size, size_t* at, std::u16string* text)
{
    text->clear();
    for (;;) {
        uint16_t c;
        if (!ReadWord(data, size, at, &c)) return false;
        if (c == 0) return true;
        text->push_back(static_cast<char16_t>(c));
    }
}

}  // namespace

bool ParseMenuTemplate(const uint8_t* data, size_t size, std::vector<MenuTemplateItem>& items)
{
    size_t at = 0;
    uint16_t version, offset;
    if (!data || !ReadWord(data, size, &at, &version) || !ReadWord(data, size, &at, &offset) || version != 0)
        return false;
    at += offset;
    // One end mark per open level: a level closes once its end mark is set and its last item
    // (or the popup that carried the mark) is complete.
    std::vector<bool> levels(1, false);
    while (!levels.empty()) {
        MenuTemplateItem item = {0, 0, {}};
        if (!ReadWord(data, size, &at, &item.flags)) return false;
        bool popup = (item.flags & kMenuFlagPopup) != 0;
        if (!popup && !ReadWord(data, size, &at, &item.id)) return false;
        if (!ReadText(data, size, &at, &item.text)) return false;
        bool end = (item.flags & kMenuFlagEnd) != 0;
        items.push_back(std::move(item));
        if (end) levels.back() = true;
        if (popup) {
            levels.push_back(false);
            continue;
        }
        while (!levels.empty() && levels.back()) levels.pop_back();
    }
    return true;
}

void AlignShortcutTexts(std::vector<std::u16string>& texts, const MenuTextWidth& width)
{
    if (!width) return;
    int32_t widest = 0;
    for (const std::u16string& t : texts) widest = std::max(widest, width(t.substr(0, t.find(u'\t')) + u" "));
    for (std::u16string& t : texts) {
        size_t tab = t.find(u'\t');
        if (tab == std::u16string::npos) continue;
        std::u16string head = t.substr(0, tab);
        // Each blank widens the text; a text that does not grow stops the padding.
        for (int guard = 0; guard < 4096 && width(head) < widest; ++guard) head.push_back(u' ');
        t = head + t.substr(tab);
    }
}

void SplitMenuText(const std::string& text, std::string* head, std::string* shortcut)
{
    size_t first = text.find('\t');
    if (first == std::string::npos) {
        *head = text;
        shortcut->clear();
        return;
    }
    *head = text.substr(0, first);
    *shortcut = text.substr(text.rfind('\t') + 1);
}

MenuSize MeasureMenuItem(bool separator, int32_t textWidth, int32_t imageWidth, int32_t imageHeight,
                         int32_t systemMenuHeight)
{
    if (separator) return {0, systemMenuHeight / 2};
    return {textWidth + 2 * imageWidth + 1, std::max(imageHeight + 4, systemMenuHeight)};
}

MenuItemGeometry ComputeMenuItemGeometry(const MenuRect& r, int32_t W, int32_t H)
{
    MenuItemGeometry g;
    g.dy = (r.bottom - r.top - H - 4) / 2;
    if (g.dy < 0) g.dy = 0;
    g.imageBox = {r.left + 1, r.top + g.dy + 1, r.left + W + 3, r.top + g.dy + H + 3};
    g.classicImageX = r.left + 2;
    g.flatImageX = r.left + 3;
    g.imageY = r.top + g.dy + 2;
    g.textRect = {r.left + W + 9, r.top + 1, r.right, r.bottom - 1};
    g.shortcutRect = g.textRect;
    g.shortcutRect.right -= W;
    return g;
}

uint32_t LightenColor(uint32_t color, double factor)
{
    if (!(factor > 0.0 && factor <= 1.0)) return color;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int c = static_cast<int>((color >> shift) & 0xFF);
        int v = static_cast<int>(c + factor * (255 - c));
        out |= static_cast<uint32_t>(v & 0xFF) << shift;
    }
    return out;
}
