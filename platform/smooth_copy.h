// The smooth copy of a picture drawn many times its size: drawn pixel for pixel, a few
// pixels of light become a mosaic of hard squares, so above GFX_SMOOTH_ABOVE_SCALE times
// the picture is drawn from a copy made SMOOTH_COPY_FACTOR times finer by linear
// interpolation. Used by gfx.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/soft_shortcut.h"

// Up to this scale (either sign) pictures are drawn exactly as they are; above it, smooth.
constexpr double GFX_SMOOTH_ABOVE_SCALE = 4.0;
// How much finer the copy is, and the longest side it may have (a larger picture gets a
// smaller factor, and none below 2).
constexpr int SMOOTH_COPY_FACTOR = 16;
constexpr int SMOOTH_COPY_MAX_SIDE = 1024;

// The factor for a cell of w x h, or 1 when it is drawn as it is.
int smooth_copy_factor(int w, int h);

// The cell made `factor` times finer: each new pixel is the linear interpolation of the
// four nearest pixel centres (clamped at the edges) with premultiplied alpha, so a clear
// pixel's colour never shows. `opaque` makes every pixel opaque first. ARGB, row by row.
std::vector<uint32_t> smooth_copy_pixels(const CellPixels& cell, int factor, bool opaque);
