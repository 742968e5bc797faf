// The drawing state shared by images, boxes and text: blend mode with its
// parameter, and the tint. Kept by gfx.cpp.
#pragma once

#include <cstdint>

struct SDL_Texture;

struct PlatDrawState {
    int mode;   // GFX_BLEND_NONE, GFX_BLEND_ALPHA or GFX_BLEND_ADD
    int param;  // 0-255, ignored in mode none
    int tint_r;
    int tint_g;
    int tint_b;
};

const PlatDrawState& plat_draw_state();

// Sets a texture's blend mode, alpha and colour modulation for one copy under the
// current drawing state; (r, g, b) is the colour the texture is drawn in before
// the tint (255, 255, 255 for images). Texture alpha is taken as it is; a texture
// known to be opaque everywhere is copied without blending where that is the same.
void plat_apply_draw_state(SDL_Texture* texture, int r, int g, int b, bool opaque = false);

// c x t / 255, rounded: one channel through a tint or colour.
inline int plat_scale_channel(int c, int t) {
    return (c * t + 127) / 255;
}

// Turns our own rasterizer for turned quads on (the default) or off, so that tests
// can hold its pixels against SDL's own triangles.
void plat_set_quad_raster(bool enabled);
