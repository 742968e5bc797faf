// A large blended copy kept with the pixels it was drawn over, on the software renderer:
// the menus' window panel comes every frame over the same dimmed title picture, and the
// finish screen's over a still battle picture. Used by gfx.cpp.
#pragma once

#include <cstdint>

struct SDL_Renderer;
struct SDL_Rect;

// What names one blended copy: the picture's pixels, how it is drawn, and where.
struct KeptBlendKey {
    int64_t picture;  // never the same for other pixels
    int flip;
    int blend, alpha, r, g, b;
    int x, y, w, h;
};

// Draws the copy `key` (whose pixels land within the rectangle key.x, key.y, key.w, key.h)
// through `draw`, which returns false to leave it to SDL, with the kit's result in
// `result`. When the same copy was drawn over the very same pixels before, its result is
// put back in place instead. False: `draw` left the copy to SDL.
bool draw_kept_blend(SDL_Renderer* renderer, const KeptBlendKey& key, int* result,
                     bool (*draw)(void* context, int* result), void* context);

// Turns this path on (the default) or off, so that tests can hold its pixels against the
// copy worked afresh.
void plat_set_kept_blend(bool enabled);

// Frees the kept results, when the window goes.
void kept_blend_shutdown();
