// The text renderer on arbitrary tagged text (names, chat and server texts reach it): drawing
// into a small canvas, measuring, and fitting a caption never read or write outside their
// buffers, never hang, and a fitted caption only ever gets shorter.
// Selector byte: 0 draw, 1 measure, 2 fit a caption; the next bytes set sizes and margins.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/font_manager.h"
#include "engine/util/gamelog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetGameLogFolder("/dev/null/");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const uint8_t selector = data[0] % 3;
  const int32_t a = data[1], b = data[2], c = int8_t(data[3]), d = int8_t(data[4]);
  const int32_t fontSize = data[5];
  const std::string text(reinterpret_cast<const char*>(data + 6), size - 6);
  FontManager fonts;
  fonts.SetFont(fontSize, 400, "宋体", 0, 0);
  fonts.SetWrap(a & 1);
  switch (selector) {
    case 0: {
      const int32_t w = a % 97 + 1, h = b % 61 + 1;
      std::vector<uint32_t> pixels(size_t(w) * h, 0x80402010u);
      fonts.DrawText(pixels.data(), w, h, c, d, text.c_str());
      break;
    }
    case 1: {
      int32_t width = 0, bottom = 0;
      fonts.MeasureText(c, d, text.c_str(), &width, &bottom);
      break;
    }
    default: {
      std::vector<char> caption(text.begin(), text.end());
      caption.push_back(0);
      const size_t before = std::strlen(caption.data());
      TextStyle style = DefaultCanvasStyle(20);
      FitCaption(a * 4 - 100, b * 4 - 100, caption.data(), &style, c, d, fontSize % 64);
      if (std::strlen(caption.data()) > before) std::abort();
      break;
    }
  }
  return 0;
}
