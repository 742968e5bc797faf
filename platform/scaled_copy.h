// Our own scaled copy of an unturned picture on the software renderer: only the part
// on the screen is scaled, so the cost follows the pixels covered, and the pixels are
// SDL's own (its texel steps, its modulation and blend formulas). SDL scales the whole
// picture into a new surface whenever it crosses the screen's edge or is flipped, and
// blends a scaled picture pixel by pixel at several times the cost of a copy. Used by
// gfx.cpp.
#pragma once

#include <cstdint>

#include "platform/soft_shortcut.h"

struct SDL_Renderer;
struct SDL_Rect;

// How SDL would have drawn the copy: its blend mode and the texture's modulation.
struct ScaledCopyMode {
    int blend;  // SDL_BlendMode: none, blend or add
    int alpha;
    int r, g, b;
};

// The pixels a scaled copy draws from: `cell` is image `picture` (its index, never
// reused in a run), or with `smooth` its smooth copy; without `keyed` every texel is
// drawn opaque. The texels prepared for a picture are kept under these and the mode.
struct ScaledCopySource {
    CellPixels cell;
    int picture;
    bool smooth;
    bool keyed;
};

// Draws `source` scaled onto the whole rectangle `dst` (which may reach far off the
// screen), mirrored by `flip` (SDL_RendererFlip), as SDL's copy would under `mode`.
// The kit's result goes to `result`; false leaves the copy to SDL (another renderer, a
// clip rectangle, or no scratch texture).
bool draw_scaled_copy(SDL_Renderer* renderer, const ScaledCopySource& source, const SDL_Rect& dst,
                      int flip, const ScaledCopyMode& mode, int* result);

// Forgets the texels prepared for `picture`, when it is freed.
void scaled_copy_forget(int picture);

// Turns this path on (the default) or off, so that tests can hold its pixels against SDL's.
void plat_set_scaled_copy(bool enabled);

// Frees the scratch texture and the prepared texels, when the window goes.
void scaled_copy_shutdown();
