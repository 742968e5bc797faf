// The tinted copy of a large picture, made once for the software renderer.
#include "platform/tinted_copy.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/draw_state.h"
#include "platform/kit.h"

namespace {

// A large picture drawn tinted (the battle background, the dimmed title behind the
// menus, every frame) is copied from a tinted copy made once, as SDL's copy with colour
// modulation would tint it (each channel times the tint's, divided by 255 and
// truncated): on the software renderer that modulation costs ten times the plain copy,
// and blending a picture through its alpha twice the plain copy. A picture with
// transparency whose texels are opaque but for a few (a glint's soft edge, a clear
// corner) is copied plainly all the same: before each copy, the screen under those few
// is read back and each of them is worked into the copy as SDL's modulated blend works
// it (a clear texel leaves the screen as it is). The copy is made when the same picture
// comes with the same tint a second time in a row, so a tint that changes every frame
// costs nothing extra.
struct OddTexel {
    int x, y;    // in the cell
    uint32_t p;  // tinted and premultiplied by its alpha, as SDL blends it
};

struct TintedCopy {
    bool enabled = true;
    int handle = 0;
    uint32_t tint = 0;
    bool opaque = false;
    bool made = false;
    SDL_Texture* texture = nullptr;
    int w = 0;
    int h = 0;
    std::vector<OddTexel> odd;  // the texels that are not opaque
    SDL_Rect odd_box{};         // around them, in the cell
    std::vector<uint32_t> under;
};

TintedCopy g_tinted;

// Smaller pictures are modulated by SDL as they come.
constexpr int TINTED_COPY_MIN_PIXELS = 128 * 128;
// Pictures with more texels that are not opaque than one in this many are left to SDL.
constexpr int TINTED_COPY_ODD_SHARE = 16;

// x * y / 255 truncated, as SDL's blitters work a channel.
uint32_t mul_div_255(uint32_t x, uint32_t y) {
    return x * y / 255;
}

// SDL's blend of a premultiplied texel `p` over `dst`: dst x (255 - a) / 255 + p in every
// channel, the alpha too.
uint32_t blend_premultiplied(uint32_t dst, uint32_t p) {
    const uint32_t keep = 255 - (p >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        out |= (((p >> shift) & 255) + mul_div_255((dst >> shift) & 255, keep)) << shift;
    }
    return out;
}

// Makes the tinted copy of `cell` in g_tinted for the tint; false when it cannot.
bool make_copy(SDL_Renderer* renderer, const CellPixels& cell, bool opaque,
               const PlatDrawState& st) {
    TintedCopy& t = g_tinted;
    t.odd.clear();
    std::vector<uint32_t> pixels(size_t(cell.w) * size_t(cell.h));
    int left = cell.w, top = cell.h, right = 0, bottom = 0;
    for (int y = 0; y < cell.h; ++y) {
        const uint32_t* from = cell.argb + size_t(y) * size_t(cell.pitch);
        uint32_t* to = &pixels[size_t(y) * size_t(cell.w)];
        for (int x = 0; x < cell.w; ++x) {
            const uint32_t p = from[x];
            const uint32_t a = opaque ? 255 : p >> 24;
            uint32_t r = mul_div_255((p >> 16) & 255, uint32_t(st.tint_r));
            uint32_t g = mul_div_255((p >> 8) & 255, uint32_t(st.tint_g));
            uint32_t b = mul_div_255(p & 255, uint32_t(st.tint_b));
            to[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
            if (a == 255) continue;
            r = mul_div_255(r, a);
            g = mul_div_255(g, a);
            b = mul_div_255(b, a);
            t.odd.push_back({x, y, (a << 24) | (r << 16) | (g << 8) | b});
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    }
    if (t.odd.size() * TINTED_COPY_ODD_SHARE > pixels.size()) return false;
    t.odd_box = SDL_Rect{left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
    if (t.texture == nullptr || t.w != cell.w || t.h != cell.h) {
        if (t.texture != nullptr) SDL_DestroyTexture(t.texture);
        t.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, cell.w, cell.h);
        t.w = t.texture != nullptr ? cell.w : 0;
        t.h = t.texture != nullptr ? cell.h : 0;
        if (t.texture == nullptr) return false;
    }
    return SDL_UpdateTexture(t.texture, nullptr, pixels.data(), t.w * 4) == 0;
}

// Works the texels that are not opaque into the copy over the screen under them, for the
// copy to go to `dst`. False when the screen cannot be read.
bool work_odd_texels(SDL_Renderer* renderer, const SDL_Rect& dst) {
    TintedCopy& t = g_tinted;
    const SDL_Rect box{dst.x + t.odd_box.x, dst.y + t.odd_box.y, t.odd_box.w, t.odd_box.h};
    const SDL_Rect screen{0, 0, GFX_SCREEN_W, GFX_SCREEN_H};
    SDL_Rect read{};
    if (SDL_IntersectRect(&box, &screen, &read) == SDL_FALSE) return true;
    t.under.resize(size_t(read.w) * size_t(read.h));
    if (SDL_RenderReadPixels(renderer, &read, SDL_PIXELFORMAT_ARGB8888, t.under.data(),
                             read.w * 4) != 0) {
        return false;
    }
    void* locked = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(t.texture, nullptr, &locked, &pitch) != 0) return false;
    for (const OddTexel& o : t.odd) {
        const int sx = dst.x + o.x - read.x;
        const int sy = dst.y + o.y - read.y;
        if (sx < 0 || sy < 0 || sx >= read.w || sy >= read.h) continue;
        const uint32_t d = t.under[size_t(sy) * size_t(read.w) + size_t(sx)];
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) +
                                                    size_t(o.y) * size_t(pitch));
        row[o.x] = blend_premultiplied(d, o.p);
    }
    SDL_UnlockTexture(t.texture);
    return true;
}

}  // namespace

bool draw_tinted_copy(SDL_Renderer* renderer, int handle, const CellPixels& cell, bool opaque,
                      const SDL_Rect& dst, int* result) {
    const PlatDrawState& st = plat_draw_state();
    const bool copied =
        st.mode == GFX_BLEND_NONE || (st.mode == GFX_BLEND_ALPHA && st.param == 255);
    const bool tinted = st.tint_r != 255 || st.tint_g != 255 || st.tint_b != 255;
    TintedCopy& t = g_tinted;
    if (!t.enabled || !copied || !tinted || cell.w * cell.h < TINTED_COPY_MIN_PIXELS ||
        !software_renderer(renderer) || SDL_RenderIsClipEnabled(renderer) == SDL_TRUE) {
        return false;
    }
    const uint32_t tint = (uint32_t(st.tint_r) << 16) | (uint32_t(st.tint_g) << 8) | st.tint_b;
    if (t.handle != handle || t.tint != tint || t.opaque != opaque) {
        t.handle = handle;
        t.tint = tint;
        t.opaque = opaque;
        t.made = false;
        return false;
    }
    if (!t.made) {
        if (!make_copy(renderer, cell, opaque, st)) {
            t.handle = 0;
            return false;
        }
        t.made = true;
    }
    if (!t.odd.empty() && !work_odd_texels(renderer, dst)) return false;
    *result = copy_unmodulated(renderer, t.texture, SDL_BLENDMODE_NONE, dst);
    return true;
}

void plat_set_tinted_copy(bool enabled) {
    g_tinted.enabled = enabled;
}

void tinted_copy_shutdown() {
    if (g_tinted.texture != nullptr) SDL_DestroyTexture(g_tinted.texture);
    const bool enabled = g_tinted.enabled;
    g_tinted = TintedCopy{};
    g_tinted.enabled = enabled;
}
