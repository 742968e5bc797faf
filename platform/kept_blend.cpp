// Large blended copies kept with the pixels they were drawn over.
#include "platform/kept_blend.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kit.h"
#include "platform/soft_shortcut.h"

namespace {

// A blend reads every pixel under the copy, works it with the texel over it and writes it
// back: for the panel, 264,000 pixels a frame. Reading the pixels under it and comparing
// them with those it was last drawn over costs a fraction of that; when they are the same,
// so is the result, which is kept and copied back in place. A copy whose ground keeps
// changing is compared only now and then.
struct KeptResult {
    KeptBlendKey key{};
    bool used = false;
    std::vector<uint32_t> under;  // the screen under the copy when it was drawn
    SDL_Texture* texture = nullptr;
    int misses = 0;  // drawn over other pixels in a row
    int skipped = 0;
    uint64_t last_use = 0;
};

constexpr int KEPT_BLEND_RESULTS = 4;
// After this many misses in a row a copy is drawn afresh, compared once every so often.
constexpr int KEPT_BLEND_MAX_MISSES = 3;
constexpr int KEPT_BLEND_RETRY_EVERY = 60;

struct KeptBlends {
    bool enabled = true;
    SDL_Renderer* renderer = nullptr;
    KeptResult results[KEPT_BLEND_RESULTS];
    uint64_t use_clock = 0;
    std::vector<uint32_t> pixels;
};

KeptBlends g_kept;

bool same_key(const KeptBlendKey& a, const KeptBlendKey& b) {
    return a.picture == b.picture && a.flip == b.flip && a.blend == b.blend && a.alpha == b.alpha &&
           a.r == b.r && a.g == b.g && a.b == b.b && a.x == b.x && a.y == b.y && a.w == b.w &&
           a.h == b.h;
}

void forget(KeptResult& k) {
    if (k.texture != nullptr) SDL_DestroyTexture(k.texture);
    k = KeptResult{};
}

bool read_screen(SDL_Renderer* renderer, const SDL_Rect& area, std::vector<uint32_t>& out) {
    out.resize(size_t(area.w) * size_t(area.h));
    return SDL_RenderReadPixels(renderer, &area, SDL_PIXELFORMAT_ARGB8888, out.data(),
                                area.w * 4) == 0;
}

}  // namespace

bool draw_kept_blend(SDL_Renderer* renderer, const KeptBlendKey& key, int* result,
                     bool (*draw)(void* context, int* result), void* context) {
    KeptBlends& g = g_kept;
    if (g.renderer != renderer) {
        // The old renderer took its textures with it.
        for (KeptResult& k : g.results) k = KeptResult{};
        g.renderer = renderer;
    }
    const SDL_Rect screen{0, 0, GFX_SCREEN_W, GFX_SCREEN_H};
    const SDL_Rect place{key.x, key.y, key.w, key.h};
    SDL_Rect area{};
    if (!g.enabled || !software_renderer(renderer) ||
        SDL_RenderIsClipEnabled(renderer) == SDL_TRUE ||
        SDL_IntersectRect(&place, &screen, &area) == SDL_FALSE) {
        return draw(context, result);
    }
    ++g.use_clock;
    KeptResult* kept = nullptr;
    for (KeptResult& k : g.results) {
        if (k.used && same_key(k.key, key)) kept = &k;
    }
    if (kept != nullptr && kept->misses >= KEPT_BLEND_MAX_MISSES &&
        ++kept->skipped % KEPT_BLEND_RETRY_EVERY != 0) {
        kept->last_use = g.use_clock;
        return draw(context, result);
    }
    if (!read_screen(renderer, area, g.pixels)) return draw(context, result);
    if (kept != nullptr && kept->under == g.pixels) {
        kept->misses = 0;
        kept->last_use = g.use_clock;
        *result = copy_unmodulated(renderer, kept->texture, SDL_BLENDMODE_NONE, area);
        return true;
    }
    if (!draw(context, result)) return false;
    if (kept == nullptr) {
        kept = &g.results[0];
        for (KeptResult& k : g.results) {
            if (k.last_use < kept->last_use) kept = &k;
        }
        forget(*kept);
    } else {
        kept->misses++;
    }
    kept->last_use = g.use_clock;
    kept->key = key;
    kept->used = false;
    std::swap(kept->under, g.pixels);
    // The result, read back once, to be put in place next time.
    if (kept->texture == nullptr) {
        kept->texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STATIC, area.w, area.h);
        if (kept->texture == nullptr) return true;
    }
    int tw = 0;
    int th = 0;
    SDL_QueryTexture(kept->texture, nullptr, nullptr, &tw, &th);
    if (tw != area.w || th != area.h || !read_screen(renderer, area, g.pixels) ||
        SDL_UpdateTexture(kept->texture, nullptr, g.pixels.data(), area.w * 4) != 0) {
        forget(*kept);
        return true;
    }
    kept->used = true;
    return true;
}

void plat_set_kept_blend(bool enabled) {
    g_kept.enabled = enabled;
}

void kept_blend_shutdown() {
    for (KeptResult& k : g_kept.results) forget(k);
    const bool enabled = g_kept.enabled;
    g_kept = KeptBlends{};
    g_kept.enabled = enabled;
}
