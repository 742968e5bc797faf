// The tinted copy of a large opaque picture, made once for the software renderer.
#include "platform/tinted_copy.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/draw_state.h"
#include "platform/kit.h"

namespace {

// A large opaque picture drawn tinted (the battle background, every frame) is
// copied from a tinted copy made once, as SDL's copy with colour modulation
// would tint it (each channel times the tint's, divided by 255 and truncated):
// on the software renderer that modulation costs ten times the plain copy. The
// copy is made when the same picture comes with the same tint a second time in a
// row, so a tint that changes every frame costs nothing extra.
struct TintedCopy {
    int handle = 0;
    uint32_t tint = 0;
    bool made = false;
    SDL_Texture* texture = nullptr;
    int w = 0;
    int h = 0;
};

TintedCopy g_tinted;

// Smaller pictures are modulated by SDL as they come.
constexpr int TINTED_COPY_MIN_PIXELS = 128 * 128;

}  // namespace

// The tinted copy of image `handle`, drawn opaque at its own size, for the current state;
// null when SDL is to draw it.
SDL_Texture* tinted_copy(SDL_Renderer* renderer, int handle, const CellPixels& cell) {
    const PlatDrawState& st = plat_draw_state();
    const bool copied =
        st.mode == GFX_BLEND_NONE || (st.mode == GFX_BLEND_ALPHA && st.param == 255);
    const bool tinted = st.tint_r != 255 || st.tint_g != 255 || st.tint_b != 255;
    if (!copied || !tinted || cell.w * cell.h < TINTED_COPY_MIN_PIXELS ||
        !software_renderer(renderer)) {
        return nullptr;
    }
    TintedCopy& t = g_tinted;
    const uint32_t tint = (uint32_t(st.tint_r) << 16) | (uint32_t(st.tint_g) << 8) | st.tint_b;
    if (t.handle == handle && t.tint == tint && t.made) return t.texture;
    if (t.handle != handle || t.tint != tint) {
        t.handle = handle;
        t.tint = tint;
        t.made = false;
        return nullptr;
    }
    if (t.texture == nullptr || t.w != cell.w || t.h != cell.h) {
        if (t.texture != nullptr) SDL_DestroyTexture(t.texture);
        t.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      cell.w, cell.h);
        t.w = t.texture != nullptr ? cell.w : 0;
        t.h = t.texture != nullptr ? cell.h : 0;
        if (t.texture == nullptr) return nullptr;
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_NONE);
    }
    std::vector<uint32_t> pixels(size_t(t.w) * size_t(t.h));
    for (int y = 0; y < t.h; ++y) {
        const uint32_t* from = cell.argb + size_t(y) * size_t(cell.pitch);
        uint32_t* to = &pixels[size_t(y) * size_t(t.w)];
        for (int x = 0; x < t.w; ++x) {
            const uint32_t p = from[x];
            const uint32_t r = ((p >> 16) & 255) * uint32_t(st.tint_r) / 255;
            const uint32_t g = ((p >> 8) & 255) * uint32_t(st.tint_g) / 255;
            const uint32_t b = (p & 255) * uint32_t(st.tint_b) / 255;
            to[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
    }
    if (SDL_UpdateTexture(t.texture, nullptr, pixels.data(), t.w * 4) != 0) return nullptr;
    t.made = true;
    return t.texture;
}

void tinted_copy_shutdown() {
    if (g_tinted.texture != nullptr) SDL_DestroyTexture(g_tinted.texture);
    g_tinted = TintedCopy{};
}
