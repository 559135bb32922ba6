// The text renderer's style record: what a piece of text is drawn with. Canvases keep their own
// copy and hand it to the renderer for each drawing.
#pragma once

#include <cstdint>

struct TextStyle {
  char face[32];        // zero-terminated GBK face name
  uint32_t colour;      // COLORREF 0x00BBGGRR
  int32_t size;         // font height in pixels
  int32_t charWidth;    // advance of a two-byte character (equal to the size); one byte takes half
  int32_t weight;       // 400 normal, 700 bold
  int32_t pitch;        // extra pixels before every byte of a character, except at a line start
  int32_t rowSpace;     // extra pixels between lines
  int32_t leftMargin;
  int32_t rightMargin;
  int32_t wrap;         // 1: lines break at the right margin
  int32_t underline;
  int32_t italic;
};

// Copies a face name into the style's field, cut so that no double-byte character is split.
void SetStyleFace(TextStyle* style, const char* face);

// The style a new canvas gets: "宋体" at the given size, weight 400, black, wrapping.
TextStyle DefaultCanvasStyle(int32_t size);
