#include "framework/controls/buttonlayout.h"

#include <algorithm>

uint32_t ShiftColorChannels(uint32_t color, int32_t offset)
{
    int32_t c[3] = {static_cast<int32_t>(color & 0xFF), static_cast<int32_t>((color >> 8) & 0xFF),
                    static_cast<int32_t>((color >> 16) & 0xFF)};
    int32_t shift = offset;
    for (int32_t v : c) shift = offset > 0 ? std::min(shift, 255 - v) : std::max(shift, -v);
    return static_cast<uint32_t>((c[0] + shift) | ((c[1] + shift) << 8) | ((c[2] + shift) << 16)) |
           (color & 0xFF000000u);
}

void PlaceButtonImage(const CtlRect& item, int32_t width, int32_t height, bool hasCaption, int32_t gapX, bool shifted,
                      int32_t shiftX, int32_t shiftY, CtlRect* image, CtlRect* caption)
{
    int32_t left;
    if (hasCaption) {
        left = item.left + gapX;
        caption->left += width + gapX;
    } else {
        left = item.left + (item.right - item.left - width) / 2;
    }
    int32_t top = item.top + (item.bottom - item.top - height) / 2;
    *image = {left, top, left + width, top + height};
    if (shifted) {
        image->left += shiftX;
        image->right += shiftX;
        image->top += shiftY;
        image->bottom += shiftY;
    }
}

uint8_t GrayLevel(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<uint8_t>(0.299 * red + 0.587 * green + 0.114 * blue);
}

CtlRect FitLabelRect(const CtlRect& rect, int32_t textWidth, int32_t textHeight, bool centerImage, LabelAlign align)
{
    CtlRect r = rect;
    if (centerImage) {
        int32_t d = (r.bottom - r.top - textHeight) / 2;
        r.top += d;
        r.bottom -= d;
    } else {
        r.bottom = r.top + textHeight;
    }
    switch (align) {
    case LabelAlign::Center: {
        int32_t d = (r.right - r.left - textWidth) / 2;
        r.left += d;
        r.right -= d;
        break;
    }
    case LabelAlign::Right: r.left = r.right - textWidth; break;
    case LabelAlign::Left: r.right = r.left + textWidth; break;
    }
    return r;
}
