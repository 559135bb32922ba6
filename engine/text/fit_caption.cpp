// Fitting a caption into a button's box. Sizes are worked out in 64 bits; the divisions that
// the layout takes without sign are done on 32-bit unsigned values, as the layout expects.
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/text/font_manager.h"

namespace {

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

int32_t SignedDiv(int64_t num, int64_t den) { return den == 0 ? 0 : Clamp32(num / den); }

int32_t UnsignedDiv(int64_t num, int64_t den) {
  const uint32_t d = static_cast<uint32_t>(den);
  if (d == 0) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(num) / d);
}

int32_t Even(int32_t size) { return (size & 1) ? size - 1 : size; }

// Cuts the caption so that it ends in two full stops, never splitting a double-byte character.
void Shorten(char* text) {
  const size_t length = std::strlen(text);
  if (length < 3) {
    text[0] = 0;
    return;
  }
  if (length <= 4) {
    const auto first = static_cast<unsigned char>(text[0]);
    text[first > 128 ? 2 : 1] = 0;
    return;
  }
  int32_t high = 0;
  for (size_t i = length - 4; i < length; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) ++high;
  }
  const int32_t k = 5 - high;
  const size_t keep = length - ((k % 2 == 0) ? 3 : 4);
  text[keep] = '.';
  text[keep + 1] = '.';
  text[keep + 2] = 0;
}

struct Counts {
  int32_t single = 0;  // nA
  int32_t dual = 0;    // nG
};

// The characters of the text with one taken off the kind of the first (the gaps between them).
Counts CountGaps(const char* text) {
  Counts c;
  bool first = true;
  bool firstDual = false;
  for (size_t i = 0; text[i];) {
    const auto b = static_cast<unsigned char>(text[i]);
    const bool dual = b > 128 && text[i + 1] != 0;
    if (first) {
      firstDual = dual;
      first = false;
    }
    if (dual) {
      ++c.dual;
      i += 2;
    } else {
      ++c.single;
      i += 1;
    }
  }
  if (!first) {
    if (firstDual) {
      --c.dual;
    } else {
      --c.single;
    }
  }
  return c;
}

bool HasByteOfKind(const char* text, bool dual) {
  for (size_t i = 0; text[i];) {
    const bool d = static_cast<unsigned char>(text[i]) > 128 && text[i + 1] != 0;
    if (d == dual) return true;
    i += d ? 2 : 1;
  }
  return false;
}

}  // namespace

CaptionOffset FitCaption(int32_t width, int32_t height, char* caption, TextStyle* style,
                         int32_t marginX, int32_t marginY, int32_t fixedSize) {
  CaptionOffset at{0, 0};
  if (!caption || !style) return at;
  int64_t L = static_cast<int64_t>(std::strlen(caption));
  if (L == 0) return at;
  const int64_t W = width, H = height, mx = marginX, my = marginY, fs = fixedSize;
  bool shortened = false;

  for (;;) {
    const int64_t lengthBefore = L;
    int64_t hm = mx, vm = my;
    int64_t s = mx ? SignedDiv(2 * W - 4 * mx, L) : UnsignedDiv(2 * W, L + 2);
    const int64_t t = my ? H - 2 * my : static_cast<int64_t>(static_cast<double>(H) / 1.5);
    s = std::min(s, t);
    if (!mx) hm = s / 2;
    if (!my) vm = s / 4;
    int32_t size = Even(Clamp32(fs ? fs : s));
    const int64_t minimum = std::max<int64_t>(std::min(W, H) / 5, 12);

    if (fs) {
      while (W - 2 * hm - (int64_t{size} * L) / 2 < 0) {
        if (L < 3) {
          caption[0] = 0;
          return at;
        }
        Shorten(caption);
        shortened = true;
        L = static_cast<int64_t>(std::strlen(caption));
      }
    }

    const Counts n = CountGaps(caption);
    const int64_t textW = int64_t{size} * L / 2;
    int64_t gap = UnsignedDiv(W - textW, n.single + 2 + 2 * int64_t{n.dual});
    gap = std::max(gap, hm);
    at.y = SignedDiv(H - size, 2);
    int32_t pitch = 0;
    if (L > 2 || (L == 2 && HasByteOfKind(caption, false))) {
      pitch = UnsignedDiv(W - 2 * gap - textW, n.single + 2 * int64_t{n.dual});
    }
    style->size = size;
    style->charWidth = size;
    style->pitch = pitch;
    style->rowSpace = 0;
    at.x = SignedDiv(W - (n.single + 2 * int64_t{n.dual}) * pitch - textW, 2);
    style->leftMargin = at.x;

    const bool anyDual = HasByteOfKind(caption, true);
    const bool anySingle = HasByteOfKind(caption, false);
    if (L % 2 == 0 && ((L > 3 && L % 4 == 0) || (!anyDual && L > 1)) && !anySingle &&
        !shortened && !fs) {
      int64_t s2 = mx ? SignedDiv(4 * W - 8 * hm, L) : UnsignedDiv(2 * W, L / 2 + 2);
      const int64_t t2 = my ? SignedDiv(H - 2 * vm, 2) : H / 3;
      s2 = std::min(s2, t2);
      if (!mx) hm = s2 / 2;
      if (!my) vm = s2 / 2;
      if (size <= s2) {
        size = Even(Clamp32(s2));
        const int64_t gaps = n.single == 0 ? 2 * int64_t{n.dual} - 2 : n.single - 1;
        const int64_t p = gaps / 2;
        const int64_t textW2 = int64_t{size} * L / 4;
        const int64_t g = std::max<int64_t>(hm, UnsignedDiv(W - textW2, p + 2));
        at.y = Clamp32(std::max<int64_t>(my, SignedDiv(H - 4 * (s2 / 2), 3)));
        int32_t pitch2 = 0;
        if (!(L < 5 && (anyDual || L < 3)) && p != 0) {
          pitch2 = UnsignedDiv(W - 2 * g - textW2, p);
        }
        at.x = SignedDiv(W - p * pitch2 - textW2, 2);
        style->size = size;
        style->charWidth = size;
        style->pitch = pitch2;
        style->rowSpace = Clamp32(H - 2 * (int64_t{size} + at.y));
        style->leftMargin = at.x;
      }
    }

    if (!fs && size < minimum && L > 4) {
      Shorten(caption);
      shortened = true;
    }
    if (size >= minimum || L < 5) break;
    L = static_cast<int64_t>(std::strlen(caption));
    if (L == 0) break;
    // Another attempt on an unchanged caption would give the same result again.
    if (L == lengthBefore) break;
  }
  return at;
}
