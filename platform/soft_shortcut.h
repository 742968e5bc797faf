// What the software renderer's exact shortcuts (the quad rasterizer, the tinted copy, the
// kept blends) share with the drawing operations: whether the renderer is SDL's software
// one, a read-only view of an image's pixels, and the copy that puts their pixels on the
// screen.
#pragma once

#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Rect;

// An image's cell in its sheet's keyed ARGB pixels: row y starts at argb + y * pitch.
struct CellPixels {
    const uint32_t* argb;
    int pitch;  // the sheet's width
    int w;
    int h;
};

// The software renderer, where the shortcuts pay (and are exact). Asked of SDL
// once per renderer.
bool software_renderer(SDL_Renderer* renderer);
// Forgets the renderer last asked about, when the window goes.
void forget_renderer_kind();

// Copies the top left dst.w x dst.h texels of `texture` onto `dst` unmodulated, in the
// SDL_BlendMode `blend`: the kept or worked pixels of a shortcut put on the screen.
// Returns the kit's result.
int copy_unmodulated(SDL_Renderer* renderer, SDL_Texture* texture, int blend, const SDL_Rect& dst);
