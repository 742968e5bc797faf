// Our own rasterizer for turned and slanted quads on the software renderer, in every
// blend mode, pixel for pixel the same as SDL's triangles and far cheaper. Used by gfx.cpp.
#pragma once

#include "platform/soft_shortcut.h"

struct SDL_Renderer;

// Draws the quad of image `handle` (corners in order) under the current drawing
// state when this path can, with the kit's result in `result`. False leaves it to SDL.
bool draw_quad_rasterized(SDL_Renderer* renderer, int handle, const CellPixels& cell,
                          const int xs[4], const int ys[4], int trans, int* result);

// The same for an additive quad with corners anywhere (as far out as an int goes), worked in
// doubles: close to SDL's pixels rather than the same, and costing only the pixels
// covered on the screen.
bool draw_far_quad_rasterized(SDL_Renderer* renderer, int handle, const CellPixels& cell,
                              const double xs[4], const double ys[4], int trans, int* result);

// Frees the scratch texture and forgets the cell last drawn, when the window goes;
// whether the rasterizer is on stays.
void quad_raster_shutdown();
