// Rectangles, rotation and overlap tests shared by the layers, the blitters and the screen.
// Angles are degrees; radians use pi written to five decimals, as everywhere in the engine.
#pragma once

#include <cstdint>

struct ItemPlacement;

constexpr double kEnginePi = 3.14159;

// Right and bottom are exclusive.
struct RectI {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  bool operator==(const RectI& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  bool operator!=(const RectI& o) const { return !(*this == o); }
};

// The value cut to the 32-bit range.
inline int32_t ClampToInt32(int64_t v) {
  return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

inline bool RectIsEmpty(const RectI& r) { return r.right <= r.left || r.bottom <= r.top; }
// Pixels of the rectangle (0 when empty).
inline int64_t RectArea(const RectI& r) {
  return RectIsEmpty(r) ? 0 : (int64_t(r.right) - r.left) * (int64_t(r.bottom) - r.top);
}
inline bool PointInRect(const RectI& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
// The intersection; {0,0,0,0} and false when it is empty.
bool IntersectRects(RectI* out, const RectI& a, const RectI& b);
// The bounding rectangle; an empty operand is ignored; both empty give {0,0,0,0} and false.
bool UnionRects(RectI* out, const RectI& a, const RectI& b);

// Nearest integer, halves away from zero.
inline int32_t RoundHalfAway(double v) {
  return v > 0 ? static_cast<int32_t>(v + 0.5) : static_cast<int32_t>(v - 0.5);
}
inline double DegreesToRadians(double degrees) { return degrees * kEnginePi / 180.0; }

// sqrt(((w + 1) / 2)^2 + ((h + 1) / 2)^2) + 0.5 truncated, integer halves; 0 for an empty size.
int32_t BoundingRadius(int32_t w, int32_t h);

// Turns (x, y) about (cx, cy) by the angle; y grows downwards. Direction 1 turns
// counter-clockwise on the screen, direction 0 the other way. Results rounded, halves away.
void RotatePoint(double x, double y, double cx, double cy, double degrees, int32_t direction,
                 double* outX, double* outY);
void RotatePointInt(int32_t x, int32_t y, int32_t cx, int32_t cy, double degrees, int32_t direction,
                    int32_t* outX, int32_t* outY);

// 1 crossing (point written when asked), 2 touching, 0 apart.
int32_t SegmentsIntersect(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y,
                          double b2x, double b2y, double* outX = nullptr, double* outY = nullptr);

// Box r of an item turned by `degrees` about (cx, cy) against the axis-aligned rectangle c.
bool RectOverlapsRotated(const RectI& r, double degrees, int32_t cx, int32_t cy, const RectI& c);

// The item's box on the screen: the w x h box for angle 0, else the bounding square (the
// radius is computed and stored when not positive).
RectI ItemScreenBounds(ItemPlacement* placement);
