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
// truncated): on the software renderer that modulation costs ten times the plain copy.
// A picture with transparency keeps its clear texels clear, copied by SDL's own blend
// of an unmodulated picture, which leaves the screen under a clear texel and puts an
// opaque one in place. Its few translucent texels (a glint's soft edge) are left out of
// the copy and drawn as points of their tinted colour and alpha: SDL blends a point by
// the same formulas as a modulated copy. The copy is made when the same picture comes
// with the same tint a second time in a row, so a tint that changes every frame costs
// nothing extra.
struct TintedPoints {
    SDL_Color color;
    int first;  // into TintedCopy::points
    int count;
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
    std::vector<SDL_Point> points;  // the translucent texels, by colour, cell coordinates
    std::vector<TintedPoints> runs;
    std::vector<SDL_Point> placed;  // the points of one draw, on the screen
};

TintedCopy g_tinted;

// Smaller pictures are modulated by SDL as they come.
constexpr int TINTED_COPY_MIN_PIXELS = 128 * 128;
// Pictures with more translucent texels than one in this many are left to SDL.
constexpr int TINTED_COPY_POINT_SHARE = 16;

// Makes the tinted copy of `cell` in g_tinted for the tint; false when it cannot.
bool make_copy(SDL_Renderer* renderer, const CellPixels& cell, bool opaque,
               const PlatDrawState& st) {
    TintedCopy& t = g_tinted;
    t.points.clear();
    t.runs.clear();
    std::vector<uint32_t> pixels(size_t(cell.w) * size_t(cell.h));
    struct Translucent {
        uint32_t color;  // tinted ARGB
        SDL_Point at;
    };
    std::vector<Translucent> translucent;
    for (int y = 0; y < cell.h; ++y) {
        const uint32_t* from = cell.argb + size_t(y) * size_t(cell.pitch);
        uint32_t* to = &pixels[size_t(y) * size_t(cell.w)];
        for (int x = 0; x < cell.w; ++x) {
            const uint32_t p = from[x];
            const uint32_t a = opaque ? 255 : p >> 24;
            const uint32_t r = ((p >> 16) & 255) * uint32_t(st.tint_r) / 255;
            const uint32_t g = ((p >> 8) & 255) * uint32_t(st.tint_g) / 255;
            const uint32_t b = (p & 255) * uint32_t(st.tint_b) / 255;
            const uint32_t tinted = (a << 24) | (r << 16) | (g << 8) | b;
            to[x] = a == 255 ? tinted : 0;
            if (a != 255 && a != 0) translucent.push_back({tinted, SDL_Point{x, y}});
        }
    }
    if (translucent.size() * TINTED_COPY_POINT_SHARE > pixels.size()) return false;
    std::stable_sort(translucent.begin(), translucent.end(),
                     [](const Translucent& l, const Translucent& r) { return l.color < r.color; });
    for (size_t i = 0; i < translucent.size(); ++i) {
        const uint32_t c = translucent[i].color;
        if (i == 0 || c != translucent[i - 1].color) {
            t.runs.push_back(
                {SDL_Color{Uint8(c >> 16), Uint8(c >> 8), Uint8(c), Uint8(c >> 24)}, int(i), 0});
        }
        t.points.push_back(translucent[i].at);
        t.runs.back().count++;
    }
    if (t.texture == nullptr || t.w != cell.w || t.h != cell.h) {
        if (t.texture != nullptr) SDL_DestroyTexture(t.texture);
        t.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      cell.w, cell.h);
        t.w = t.texture != nullptr ? cell.w : 0;
        t.h = t.texture != nullptr ? cell.h : 0;
        if (t.texture == nullptr) return false;
    }
    return SDL_UpdateTexture(t.texture, nullptr, pixels.data(), t.w * 4) == 0;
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
    *result = copy_unmodulated(renderer, t.texture,
                               opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND, dst);
    if (t.runs.empty()) return true;
    t.placed.resize(t.points.size());
    for (size_t i = 0; i < t.points.size(); ++i) {
        t.placed[i] = SDL_Point{t.points[i].x + dst.x, t.points[i].y + dst.y};
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    for (const TintedPoints& run : t.runs) {
        SDL_SetRenderDrawColor(renderer, run.color.r, run.color.g, run.color.b, run.color.a);
        if (SDL_RenderDrawPoints(renderer, &t.placed[size_t(run.first)], run.count) != 0) {
            *result = -1;
        }
    }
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
