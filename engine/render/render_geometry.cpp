#include "engine/render/render_geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/core/graphic_item.h"

bool IntersectRects(RectI* out, const RectI& a, const RectI& b) {
  RectI r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
  if (RectIsEmpty(r)) {
    *out = RectI{0, 0, 0, 0};
    return false;
  }
  *out = r;
  return true;
}

bool UnionRects(RectI* out, const RectI& a, const RectI& b) {
  const bool ea = RectIsEmpty(a), eb = RectIsEmpty(b);
  if (ea && eb) {
    *out = RectI{0, 0, 0, 0};
    return false;
  }
  if (ea) {
    *out = b;
    return true;
  }
  if (eb) {
    *out = a;
    return true;
  }
  *out = RectI{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
  return true;
}

int32_t BoundingRadius(int32_t w, int32_t h) { return GraphicItem::RadiusOf(w, h); }

void RotatePoint(double x, double y, double cx, double cy, double degrees, int32_t direction,
                 double* outX, double* outY) {
  if (degrees == 0.0) {
    *outX = x;
    *outY = y;
    return;
  }
  const double a = DegreesToRadians(degrees);
  const double c = std::cos(a), s = std::sin(a);
  const double u = x - cx, v = cy - y;
  double u2, v2;
  if (direction == 1) {
    u2 = u * c - v * s;
    v2 = u * s + v * c;
  } else {
    u2 = u * c + v * s;
    v2 = v * c - u * s;
  }
  *outX = RoundHalfAway(cx + u2);
  *outY = RoundHalfAway(cy - v2);
}

void RotatePointInt(int32_t x, int32_t y, int32_t cx, int32_t cy, double degrees, int32_t direction,
                    int32_t* outX, int32_t* outY) {
  double dx, dy;
  RotatePoint(x, y, cx, cy, degrees, direction, &dx, &dy);
  *outX = static_cast<int32_t>(dx);
  *outY = static_cast<int32_t>(dy);
}

namespace {
constexpr double kEpsilon = 1e-7;

int Orientation(double ax, double ay, double bx, double by, double px, double py) {
  const double cross = (bx - ax) * (py - ay) - (by - ay) * (px - ax);
  if (std::fabs(cross) < kEpsilon) return 0;
  return cross > 0 ? 1 : -1;
}

// p lies within segment a-b (dot product of the vectors to the ends not positive).
bool WithinSegment(double ax, double ay, double bx, double by, double px, double py) {
  const double dot = (ax - px) * (bx - px) + (ay - py) * (by - py);
  return dot < kEpsilon;
}
}  // namespace

int32_t SegmentsIntersect(double a1x, double a1y, double a2x, double a2y, double b1x, double b1y,
                          double b2x, double b2y, double* outX, double* outY) {
  const int d1 = Orientation(b1x, b1y, b2x, b2y, a1x, a1y);
  const int d2 = Orientation(b1x, b1y, b2x, b2y, a2x, a2y);
  const int d3 = Orientation(a1x, a1y, a2x, a2y, b1x, b1y);
  const int d4 = Orientation(a1x, a1y, a2x, a2y, b2x, b2y);
  if (d1 * d2 < 0 && d3 * d4 < 0) {
    if (outX && outY) {
      const double rx = a2x - a1x, ry = a2y - a1y, sx = b2x - b1x, sy = b2y - b1y;
      const double den = rx * sy - ry * sx;
      const double t = ((b1x - a1x) * sy - (b1y - a1y) * sx) / den;
      *outX = a1x + t * rx;
      *outY = a1y + t * ry;
    }
    return 1;
  }
  if (d1 == 0 && WithinSegment(b1x, b1y, b2x, b2y, a1x, a1y)) return 2;
  if (d2 == 0 && WithinSegment(b1x, b1y, b2x, b2y, a2x, a2y)) return 2;
  if (d3 == 0 && WithinSegment(a1x, a1y, a2x, a2y, b1x, b1y)) return 2;
  if (d4 == 0 && WithinSegment(a1x, a1y, a2x, a2y, b2x, b2y)) return 2;
  return 0;
}

bool RectOverlapsRotated(const RectI& r, double degrees, int32_t cx, int32_t cy, const RectI& c) {
  // r starts (w + 1) / 2 left of the centre and (h + 1) / 2 above it.
  const int32_t halfW = cx - r.left, halfH = cy - r.top;
  const double corners[4][2] = {{double(cx - halfW), double(cy - halfH)},
                                {double(cx - halfW), double(cy + halfH)},
                                {double(cx + halfW), double(cy + halfH)},
                                {double(cx + halfW), double(cy - halfH)}};
  double rot[4][2];
  for (int i = 0; i < 4; ++i)
    RotatePoint(corners[i][0], corners[i][1], cx, cy, degrees, 1, &rot[i][0], &rot[i][1]);
  const double cl = c.left, ct = c.top, cr = c.right, cb = c.bottom;
  const double edges[4][4] = {
      {cl, ct, cr, ct}, {cr, ct, cr, cb}, {cr, cb, cl, cb}, {cl, cb, cl, ct}};
  for (int i = 0; i < 4; ++i) {
    const double* a = rot[i];
    const double* b = rot[(i + 1) % 4];
    for (const auto& e : edges) {
      if (SegmentsIntersect(a[0], a[1], b[0], b[1], e[0], e[1], e[2], e[3])) return true;
    }
  }
  if (PointInRect(c, cx, cy)) return true;
  int32_t px, py;
  RotatePointInt((c.left + 1 + c.right) / 2, (c.top + 1 + c.bottom) / 2, cx, cy, degrees, 0, &px,
                 &py);
  return PointInRect(r, px, py);
}

RectI ItemScreenBounds(ItemPlacement* p) {
  if (p->angle == 0.0) {
    const int32_t left = p->screenX - (p->width + 1) / 2, top = p->screenY - (p->height + 1) / 2;
    return RectI{left, top, left + p->width, top + p->height};
  }
  if (p->radius <= 0) p->radius = BoundingRadius(p->width, p->height);
  const int32_t r = p->radius;
  return RectI{p->screenX - r, p->screenY - r, p->screenX + r, p->screenY + r};
}
