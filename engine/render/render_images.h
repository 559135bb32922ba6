// How drawing code finds the ImageRecord of an image id: the resource manager, unless a tool or
// a test installs its own table.
#pragma once

#include <cstdint>

struct ImageRecord;

using RenderImageLookup = ImageRecord* (*)(uint32_t imageId);

// Null for id 0 and for ids that the source does not hold.
ImageRecord* LookupRenderImage(uint32_t imageId);
// Replaces the source; null restores the resource manager.
void SetRenderImageLookup(RenderImageLookup lookup);
