// The owner-drawn button's and the link label's arithmetic: shifting a state colour without
// leaving 0..255, where the image and the caption stand, the grey level of the grey icon, and the
// rectangle of a label fitted to its text.
#pragma once
#include <cstdint>

struct CtlRect {
    int32_t left, top, right, bottom;
};

// All three channels move by one common shift: the offset, limited so that no channel leaves
// 0..255. The caller checks the offset's range (-255 to 255).
uint32_t ShiftColorChannels(uint32_t color, int32_t offset);

// Places an image of width x height left of the caption in the item rectangle: centred without a
// caption, `gapX` from the left edge with one (the caption's left edge then moves right by the
// image width plus the gap); centred vertically; moved by the pressed shift when `shifted`.
void PlaceButtonImage(const CtlRect& item, int32_t width, int32_t height, bool hasCaption, int32_t gapX, bool shifted,
                      int32_t shiftX, int32_t shiftY, CtlRect* image, CtlRect* caption);

// 0.299 red + 0.587 green + 0.114 blue, truncated.
uint8_t GrayLevel(uint8_t red, uint8_t green, uint8_t blue);

// The label's rectangle fitted to a text of textWidth x textHeight: vertically centred on it with
// the centre-image style, else its bottom at top + height; horizontally shrunk from both sides
// (centred), kept at its right edge (right-aligned) or at its left edge.
enum class LabelAlign { Left, Center, Right };
CtlRect FitLabelRect(const CtlRect& rect, int32_t textWidth, int32_t textHeight, bool centerImage, LabelAlign align);
