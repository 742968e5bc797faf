// What the software renderer's exact shortcuts (the quad rasterizer and the tinted
// copy) share with the drawing operations: whether the renderer is SDL's software
// one, and a read-only view of an image's pixels.
#pragma once

#include <cstdint>

struct SDL_Renderer;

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
