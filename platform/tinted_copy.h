// The tinted copy of a large opaque picture on the software renderer, made once and
// copied plainly instead of modulated by SDL at every draw. Used by gfx.cpp.
#pragma once

#include "platform/soft_shortcut.h"

struct SDL_Renderer;
struct SDL_Texture;

// The tinted copy of image `handle`, drawn opaque at its own size, for the current
// drawing state; null when SDL is to draw it.
SDL_Texture* tinted_copy(SDL_Renderer* renderer, int handle, const CellPixels& cell);

// Frees the copy, when the window goes.
void tinted_copy_shutdown();
