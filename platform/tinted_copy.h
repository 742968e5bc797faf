// The tinted copy of a large picture on the software renderer, made once and copied
// plainly instead of modulated by SDL at every draw. Used by gfx.cpp.
#pragma once

#include "platform/soft_shortcut.h"

struct SDL_Renderer;
struct SDL_Rect;

// Draws image `handle` (every texel opaque with `opaque`) at its own size at `dst`
// through its tinted copy, under the current drawing state, with the kit's result in
// `result`. False leaves it to SDL.
bool draw_tinted_copy(SDL_Renderer* renderer, int handle, const CellPixels& cell, bool opaque,
                      const SDL_Rect& dst, int* result);

// Turns this path on (the default) or off, so that tests can hold its pixels against SDL's.
void plat_set_tinted_copy(bool enabled);

// Frees the copy, when the window goes.
void tinted_copy_shutdown();
