// A large picture opaque but for a few rows (the title picture and its sparkles), drawn
// at its own size through its alpha, untinted and at full strength, on the software
// renderer: SDL would blend every pixel, though an opaque texel only replaces the screen,
// so its opaque rows are copied plainly and only the others blended. Used by gfx.cpp.
#pragma once

#include <vector>

#include "platform/soft_shortcut.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

// Rows y0 to y1 - 1 of a picture, opaque all across or not.
struct RowBand {
    int y0, y1;
    bool opaque;
};

// The picture's rows in bands, or none when they would not pay (a small picture, or
// one with few opaque rows).
std::vector<RowBand> row_bands(const CellPixels& cell);

// Draws `src` of `texture` (blended through its alpha, as SDL's copy would) onto `dst` of
// the same size, band by band, and puts the kit's result in `result`; false leaves the
// copy to SDL (no bands, or the path turned off).
bool draw_in_bands(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect& src,
                   const SDL_Rect& dst, const std::vector<RowBand>& bands, int* result);

// Turns this path on (the default) or off, so that tests can hold its pixels against SDL's.
void plat_set_opaque_bands(bool enabled);
