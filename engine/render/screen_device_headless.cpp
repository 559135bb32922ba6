#include <algorithm>
#include <cstring>

#include "engine/render/screen_device.h"

uint32_t HeadlessTarget::Pixel(int32_t x, int32_t y) const {
  const int32_t bpp = bitsPerPixel / 8;
  uint32_t v = 0;
  std::memcpy(&v, bits.data() + (static_cast<size_t>(y) * width + x) * bpp, bpp);
  return v;
}

int32_t HeadlessScreenDevice::DisplayBits(void* dc) {
  const auto* t = static_cast<const HeadlessTarget*>(dc);
  return t ? t->bitsPerPixel : 32;
}

bool HeadlessScreenDevice::TargetSize(void* dc, int32_t* width, int32_t* height) {
  const auto* t = static_cast<const HeadlessTarget*>(dc);
  if (!t) return false;
  *width = t->width;
  *height = t->height;
  return true;
}

void HeadlessScreenDevice::CreateBackBuffer(void* dc, int32_t width, int32_t height) {
  m_bpp = DisplayBits(dc);
  m_width = std::max(width, 0);
  m_height = std::max(height, 0);
  m_memory.assign(static_cast<size_t>(m_width) * m_height * (m_bpp / 8), 0);
  ++m_builds;
}

void HeadlessScreenDevice::WriteBits(const void* bits, uint32_t bytes) {
  std::memcpy(m_memory.data(), bits, std::min<size_t>(bytes, m_memory.size()));
  m_pixelsWritten += static_cast<uint64_t>(m_width) * m_height;
}

void HeadlessScreenDevice::WriteBitsRect(const void* frame, int32_t width, int32_t height,
                                         int32_t bytesPerPixel, const RectI& rect) {
  // Only a frame of the picture's own layout can be placed row by row.
  if (width != m_width || height != m_height || bytesPerPixel != m_bpp / 8) return;
  const int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const int32_t right = std::min(rect.right, m_width), bottom = std::min(rect.bottom, m_height);
  if (left >= right || top >= bottom) return;
  const auto* src = static_cast<const uint8_t*>(frame);
  for (int32_t y = top; y < bottom; ++y) {
    const size_t at = (static_cast<size_t>(y) * m_width + left) * bytesPerPixel;
    std::memcpy(m_memory.data() + at, src + at, static_cast<size_t>(right - left) * bytesPerPixel);
  }
  m_pixelsWritten += static_cast<uint64_t>(right - left) * (bottom - top);
}

void HeadlessScreenDevice::WriteTargetBits(void* dc, const void* bits, uint32_t bytes) {
  auto* t = static_cast<HeadlessTarget*>(dc);
  if (!t) return;
  std::memcpy(t->bits.data(), bits, std::min<size_t>(bytes, t->bits.size()));
  ++t->fullWrites;
}

uint32_t* HeadlessScreenDevice::BeginTargetFrame(void* dc, int32_t width, int32_t height) {
  auto* t = static_cast<HeadlessTarget*>(dc);
  if (!t || t->bitsPerPixel != 32 || t->width != width || t->height != height || width <= 0 ||
      height <= 0 || t->bits.size() != static_cast<size_t>(width) * height * 4)
    return nullptr;
  return reinterpret_cast<uint32_t*>(t->bits.data());
}

void HeadlessScreenDevice::EndTargetFrame(void* dc, const std::vector<RectI>& changed) {
  auto* t = static_cast<HeadlessTarget*>(dc);
  if (!t) return;
  if (changed.empty())
    ++t->fullWrites;
  else
    t->presented.insert(t->presented.end(), changed.begin(), changed.end());
}

void HeadlessScreenDevice::Present(void* dc, const RectI& rect) {
  auto* t = static_cast<HeadlessTarget*>(dc);
  if (!t) return;
  t->presented.push_back(rect);
  const int32_t bpp = m_bpp / 8;
  if (t->bitsPerPixel != m_bpp) return;
  const int32_t left = std::max({rect.left, 0}), top = std::max(rect.top, 0);
  const int32_t right = std::min({rect.right, m_width, t->width});
  const int32_t bottom = std::min({rect.bottom, m_height, t->height});
  for (int32_t y = top; y < bottom; ++y) {
    if (left >= right) break;
    std::memcpy(t->bits.data() + (static_cast<size_t>(y) * t->width + left) * bpp,
                m_memory.data() + (static_cast<size_t>(y) * m_width + left) * bpp,
                static_cast<size_t>(right - left) * bpp);
  }
}

bool HeadlessScreenDevice::CaptureTarget(void* dc, void* bits, uint32_t bytes) {
  auto* t = static_cast<HeadlessTarget*>(dc);
  if (!t) return false;
  std::memcpy(bits, t->bits.data(), std::min<size_t>(bytes, t->bits.size()));
  return true;
}

void HeadlessScreenDevice::Release() {
  m_memory.clear();
  m_memory.shrink_to_fit();
  m_width = m_height = 0;
}

#if !defined(_WIN32)
ScreenDevice* NewDefaultScreenDevice() { return new HeadlessScreenDevice(); }
#endif
