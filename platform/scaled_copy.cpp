// Our own scaled copy of an unturned picture on the software renderer.
#include "platform/scaled_copy.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/kit.h"

namespace {

// A texture that was drawn scaled costs SDL several passes: a picture that crosses the
// screen's edge or is flipped is first scaled whole into a new surface (a glow at 58
// times is 400 x 400 pixels, of which perhaps a corner shows), and a blend or a tint is
// worked pixel by pixel by a general routine. Here only the pixels on the screen are
// touched: each screen column and row is given the texel SDL's steps would give it, from
// texels prepared (modulated, premultiplied) for the picture and its mode.

// Everything that makes a picture's prepared texels.
struct PreparedKey {
    int picture = -1;
    bool smooth = false;
    bool keyed = false;
    bool premultiplied = false;
    int alpha = 0, r = 0, g = 0, b = 0;
    bool operator==(const PreparedKey&) const = default;
};

// A picture's prepared texels, kept while it is drawn the same way. A row is prepared
// when a copy first samples it, so a picture drawn in a new way (a fade) costs the rows
// its copy covers, not the whole picture.
struct Prepared {
    PreparedKey key;
    bool live = false;
    uint64_t used = 0;  // when it was last drawn from
    int w = 0;
    int h = 0;
    std::unique_ptr<uint32_t[]> texels;
    size_t capacity = 0;
    std::vector<uint8_t> ready;  // for each row, whether it is prepared
};

// Several pictures drawn in turn every frame (the title's logo and walker, a battle's
// sprites) each keep their texels; the one drawn least recently makes room.
constexpr int SCALED_PREPARED_ENTRIES = 16;
// At most this many texels are kept in all (8 MB; a picture alone may have more).
constexpr size_t SCALED_PREPARED_TEXELS = size_t(1) << 21;

struct ScaledCopy {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* scratch = nullptr;
    int scratch_w = 0;
    int scratch_h = 0;
    bool enabled = true;
    Prepared prepared[SCALED_PREPARED_ENTRIES];
    uint64_t clock = 0;
    std::vector<int> columns;   // the cell column of each screen column drawn
    std::vector<uint32_t> row;  // the texels of one screen row drawn
};

ScaledCopy g_scaled;

SDL_Texture* scaled_scratch(SDL_Renderer* renderer, int w, int h) {
    ScaledCopy& s = g_scaled;
    if (s.renderer != renderer) {
        // The old renderer took its textures with it.
        s.renderer = renderer;
        s.scratch = nullptr;
        s.scratch_w = s.scratch_h = 0;
    }
    if (s.scratch != nullptr && s.scratch_w >= w && s.scratch_h >= h) return s.scratch;
    if (s.scratch != nullptr) SDL_DestroyTexture(s.scratch);
    // The whole screen at once: every later copy fits.
    s.scratch_w = GFX_SCREEN_W;
    s.scratch_h = GFX_SCREEN_H;
    s.scratch = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  s.scratch_w, s.scratch_h);
    if (s.scratch == nullptr) s.scratch_w = s.scratch_h = 0;
    return s.scratch;
}

// x * y / 255 truncated, as SDL's blitters work a channel.
uint32_t mul_div_255(uint32_t x, uint32_t y) {
    return x * y / 255;
}

// Two channels at once, in bits 0-7 and 16-23 of `pair`, each times `f` (0-255) divided
// by 255 and truncated: for n up to 255 x 255, n / 255 is (n + 1 + (n >> 8)) >> 8.
uint32_t pair_mul_div_255(uint32_t pair, uint32_t f) {
    const uint32_t n = pair * f;
    return ((n + 0x00010001u + ((n >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

#if defined(__SSE2__)
// Each 16-bit lane times `f`'s lane, divided by 255 and truncated: exact for n up to
// 255 x 255, as (n + 1 + (n >> 8)) >> 8.
__m128i lanes_mul_div_255(__m128i v, __m128i f) {
    const __m128i n = _mm_mullo_epi16(v, f);
    const __m128i one = _mm_set1_epi16(1);
    return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(n, one), _mm_srli_epi16(n, 8)), 8);
}

// The alpha of each of two unpacked pixels spread over its four lanes.
__m128i spread_alpha(__m128i unpacked) {
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(unpacked, 0xFF), 0xFF);
    return a;
}
#endif

// The texels as SDL's blitter takes them before the blend: each channel times the
// texture's colour and alpha modulation, then, premultiplied, times its alpha (which
// leaves an opaque texel as it is).
void prepare_row(const uint32_t* from, uint32_t* to, int n, const PreparedKey& key) {
    const uint32_t opaque = key.keyed ? 0u : 0xFF000000u;
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i mod = _mm_set_epi16(short(key.alpha), short(key.r), short(key.g), short(key.b),
                                      short(key.alpha), short(key.r), short(key.g), short(key.b));
    const __m128i alpha_lanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i opaque4 = _mm_set1_epi32(int(opaque));
    auto half = [&](__m128i v) {
        v = lanes_mul_div_255(v, mod);
        if (key.premultiplied) v = lanes_mul_div_255(v, _mm_or_si128(spread_alpha(v), alpha_lanes));
        return v;
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i t =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x)), opaque4);
        const __m128i out =
            _mm_packus_epi16(half(_mm_unpacklo_epi8(t, zero)), half(_mm_unpackhi_epi8(t, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), out);
    }
#endif
    for (; x < n; ++x) {
        const uint32_t t = from[x] | opaque;
        const uint32_t a = mul_div_255(t >> 24, uint32_t(key.alpha));
        uint32_t r = mul_div_255((t >> 16) & 255, uint32_t(key.r));
        uint32_t g = mul_div_255((t >> 8) & 255, uint32_t(key.g));
        uint32_t b = mul_div_255(t & 255, uint32_t(key.b));
        if (key.premultiplied) {
            r = mul_div_255(r, a);
            g = mul_div_255(g, a);
            b = mul_div_255(b, a);
        }
        to[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

void drop(Prepared& p) {
    p = Prepared{};
}

// The kept texels for `key`, or a place for them made from the entry drawn least
// recently, with no row prepared yet.
Prepared& prepared_for(const PreparedKey& key, int w, int h) {
    ScaledCopy& s = g_scaled;
    ++s.clock;
    Prepared* oldest = nullptr;
    for (Prepared& p : s.prepared) {
        if (p.live && p.key == key) {
            p.used = s.clock;
            return p;
        }
        if (oldest == nullptr || (oldest->live && (!p.live || p.used < oldest->used))) oldest = &p;
    }
    Prepared& p = *oldest;
    const size_t need = size_t(w) * size_t(h);
    // The others drawn least recently go until the new texels fit.
    for (;;) {
        size_t kept = 0;
        Prepared* last = nullptr;
        for (Prepared& q : s.prepared) {
            if (&q == &p || !q.live) continue;
            kept += q.capacity;
            if (last == nullptr || q.used < last->used) last = &q;
        }
        if (last == nullptr || kept + std::max(need, p.capacity) <= SCALED_PREPARED_TEXELS) break;
        drop(*last);
    }
    if (p.capacity < need) {
        p.texels = std::make_unique_for_overwrite<uint32_t[]>(need);
        p.capacity = need;
    }
    p.key = key;
    p.live = true;
    p.used = s.clock;
    p.w = w;
    p.h = h;
    p.ready.assign(size_t(h), 0);
    return p;
}

// Row `row` of the prepared texels, prepared now if no copy has sampled it yet.
const uint32_t* prepared_row(Prepared& p, const CellPixels& cell, int row) {
    uint32_t* to = p.texels.get() + size_t(row) * size_t(p.w);
    if (p.ready[size_t(row)] == 0) {
        prepare_row(cell.argb + size_t(row) * size_t(cell.pitch), to, p.w, p.key);
        p.ready[size_t(row)] = 1;
    }
    return to;
}

// The cell index that SDL's nearest scaling gives to pixel i of n drawn from `size`
// texels: steps of size / n in 16.16 fixed point, starting half a step in.
int texel_index(int64_t i, int size, int n) {
    const int64_t step = (int64_t(size) << 16) / n;
    const int64_t at = ((step / 2 + i * step) >> 16);
    return int(std::min<int64_t>(at, size - 1));
}

// SDL's blend of prepared (premultiplied) texels: d x (255 - a) / 255 + p, every channel.
uint32_t blend_one(uint32_t d, uint32_t p) {
    const uint32_t keep = 255 - (p >> 24);
    return p + pair_mul_div_255(d & 0x00FF00FFu, keep) +
           (pair_mul_div_255((d >> 8) & 0x00FF00FFu, keep) << 8);
}

// SDL's own routine for blending a picture through its alpha at its size, unmodulated:
// clear texels leave the screen, opaque ones replace it, the rest take
// (s x a >> 8) + (d x (255 - a) >> 8), and the alpha (a x 255 >> 8) + (d x (255 - a) >> 8).
uint32_t blend_unmodulated_one(uint32_t d, uint32_t s) {
    const uint32_t a = s >> 24;
    if (a == 0) return d;
    if (a == 255) return s;
    const uint32_t keep = 255 - a;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sc = (s >> shift) & 255;
        const uint32_t dc = (d >> shift) & 255;
        const uint32_t f = shift == 24 ? 255 : a;
        out |= (((sc * f) >> 8) + ((dc * keep) >> 8)) << shift;
    }
    return out;
}

uint32_t add_one(uint32_t d, uint32_t p) {
    const uint32_t r = std::min<uint32_t>(((d >> 16) & 255) + ((p >> 16) & 255), 255);
    const uint32_t g = std::min<uint32_t>(((d >> 8) & 255) + ((p >> 8) & 255), 255);
    const uint32_t b = std::min<uint32_t>((d & 255) + (p & 255), 255);
    return (d & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

enum class RowWork { copy, blend, blend_unmodulated, add };

#if defined(__SSE2__)
__m128i blend_four(__m128i d, __m128i p) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    const __m128i p_lo = _mm_unpacklo_epi8(p, zero);
    const __m128i p_hi = _mm_unpackhi_epi8(p, zero);
    const __m128i keep_lo = _mm_sub_epi16(full, spread_alpha(p_lo));
    const __m128i keep_hi = _mm_sub_epi16(full, spread_alpha(p_hi));
    const __m128i lo = _mm_add_epi16(p_lo, lanes_mul_div_255(_mm_unpacklo_epi8(d, zero), keep_lo));
    const __m128i hi = _mm_add_epi16(p_hi, lanes_mul_div_255(_mm_unpackhi_epi8(d, zero), keep_hi));
    return _mm_packus_epi16(lo, hi);
}

__m128i blend_unmodulated_four(__m128i d, __m128i s) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    // The alpha lane multiplies by 255, the colour lanes by the alpha.
    const __m128i alpha_or = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    auto half = [&](__m128i dh, __m128i sh) {
        const __m128i a = spread_alpha(sh);
        const __m128i mul = _mm_or_si128(a, alpha_or);
        const __m128i keep = _mm_xor_si128(a, full);
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(sh, mul), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(dh, keep), 8));
    };
    const __m128i mixed =
        _mm_packus_epi16(half(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero)),
                         half(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero)));
    const __m128i alpha = _mm_srli_epi32(s, 24);
    const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
    const __m128i opaque = _mm_cmpeq_epi32(alpha, _mm_set1_epi32(255));
    __m128i out = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, mixed));
    out = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, out));
    return out;
}

__m128i add_four(__m128i d, __m128i p) {
    return _mm_adds_epu8(d, _mm_and_si128(p, _mm_set1_epi32(0x00FFFFFF)));
}
#endif

template <RowWork WORK>
uint32_t work_one(uint32_t d, uint32_t p) {
    if constexpr (WORK == RowWork::copy) return p;
    if constexpr (WORK == RowWork::blend) return blend_one(d, p);
    if constexpr (WORK == RowWork::blend_unmodulated) return blend_unmodulated_one(d, p);
    return add_one(d, p);
}

// Works the texels `from` (one for each pixel) into the row `out`.
template <RowWork WORK>
void work_row(uint32_t* out, const uint32_t* from, int n) {
    int x = 0;
#if defined(__SSE2__)
    for (; x + 4 <= n; x += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(out + x);
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        if constexpr (WORK == RowWork::copy) {
            _mm_storeu_si128(at, p);
        } else if constexpr (WORK == RowWork::blend_unmodulated) {
            // Clear texels (most of a glow's or an explosion's square) leave the screen as
            // it is.
            const __m128i alpha = _mm_srli_epi32(p, 24);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xFFFF) {
                continue;
            }
            _mm_storeu_si128(at, blend_unmodulated_four(_mm_loadu_si128(at), p));
        } else {
            const __m128i d = _mm_loadu_si128(at);
            if constexpr (WORK == RowWork::blend) _mm_storeu_si128(at, blend_four(d, p));
            if constexpr (WORK == RowWork::add) _mm_storeu_si128(at, add_four(d, p));
        }
    }
#endif
    for (; x < n; ++x) out[x] = work_one<WORK>(out[x], from[x]);
}

}  // namespace

bool draw_scaled_copy(SDL_Renderer* renderer, const ScaledCopySource& source, const SDL_Rect& dst,
                      int flip, const ScaledCopyMode& mode, int* result) {
    if (!g_scaled.enabled || !software_renderer(renderer) ||
        SDL_RenderIsClipEnabled(renderer) == SDL_TRUE) {
        return false;
    }
    const CellPixels& cell = source.cell;
    if (cell.w <= 0 || cell.h <= 0 || dst.w <= 0 || dst.h <= 0) return false;
    // At its own size, upright, neither tinted nor faded, SDL copies the picture as it is,
    // or blends it through its own routine, faster than a copy of ours could.
    if (dst.w == cell.w && dst.h == cell.h && flip == SDL_FLIP_NONE &&
        mode.blend != SDL_BLENDMODE_ADD && mode.alpha == 255 && mode.r == 255 && mode.g == 255 &&
        mode.b == 255) {
        return false;
    }
    const int x0 = std::max(dst.x, 0);
    const int y0 = std::max(dst.y, 0);
    const int x1 = int(std::min<int64_t>(int64_t(dst.x) + dst.w, GFX_SCREEN_W));
    const int y1 = int(std::min<int64_t>(int64_t(dst.y) + dst.h, GFX_SCREEN_H));
    *result = 0;
    if (x0 >= x1 || y0 >= y1) return true;
    const int w = x1 - x0;
    const int h = y1 - y0;
    SDL_Texture* scratch = scaled_scratch(renderer, w, h);
    if (scratch == nullptr) return false;

    const bool flip_x = (flip & SDL_FLIP_HORIZONTAL) != 0;
    const bool flip_y = (flip & SDL_FLIP_VERTICAL) != 0;
    const bool modulated = mode.alpha != 255 || mode.r != 255 || mode.g != 255 || mode.b != 255;
    const bool whole =
        dst.x >= 0 && dst.y >= 0 && x1 == int64_t(dst.x) + dst.w && y1 == int64_t(dst.y) + dst.h;
    // Flipped or crossing the edge, SDL scaled the picture plainly and then blended it
    // at its size; unmodulated, that blend is its own routine, with its own rounding.
    // Everything else it blended by the general formulas, as prepare_row and blend_one
    // work them.
    const bool unmodulated_blend =
        mode.blend == SDL_BLENDMODE_BLEND && !modulated && (flip != SDL_FLIP_NONE || !whole);

    std::vector<int>& columns = g_scaled.columns;
    columns.resize(size_t(w));
    for (int x = 0; x < w; ++x) {
        const int64_t i = int64_t(x0 + x) - dst.x;
        columns[size_t(x)] = texel_index(flip_x ? dst.w - 1 - i : i, cell.w, dst.w);
    }
    // Blended by SDL's own routine, the texels are taken as they are.
    const PreparedKey key{source.picture, source.smooth,
                          source.keyed,   mode.blend != SDL_BLENDMODE_NONE && !unmodulated_blend,
                          mode.alpha,     mode.r,
                          mode.g,         mode.b};
    Prepared& prepared = prepared_for(key, cell.w, cell.h);

    void* locked = nullptr;
    int locked_pitch = 0;
    const SDL_Rect area{0, 0, w, h};
    const SDL_Rect on_screen{x0, y0, w, h};
    if (SDL_LockTexture(scratch, &area, &locked, &locked_pitch) != 0) return false;
    bool ok = true;
    if (mode.blend != SDL_BLENDMODE_NONE) {
        // The screen under the copy, blended in place.
        ok = SDL_RenderReadPixels(renderer, &on_screen, SDL_PIXELFORMAT_ARGB8888, locked,
                                  locked_pitch) == 0;
    }
    // Upscaled, screen rows take the same cell row several times: its texels are laid
    // out along the screen row once.
    std::vector<uint32_t>& from_row = g_scaled.row;
    from_row.resize(size_t(w));
    const uint32_t* from = from_row.data();
    int last_row = -1;
    for (int y = 0; ok && y < h; ++y) {
        const int64_t j = int64_t(y0 + y) - dst.y;
        const int row = texel_index(flip_y ? dst.h - 1 - j : j, cell.h, dst.h);
        if (row != last_row) {
            const uint32_t* cell_row = prepared_row(prepared, cell, row);
            for (int x = 0; x < w; ++x) from_row[size_t(x)] = cell_row[columns[size_t(x)]];
            last_row = row;
        }
        uint32_t* out =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked) + size_t(y) * locked_pitch);
        if (mode.blend == SDL_BLENDMODE_NONE) {
            work_row<RowWork::copy>(out, from, w);
        } else if (mode.blend == SDL_BLENDMODE_ADD) {
            work_row<RowWork::add>(out, from, w);
        } else if (unmodulated_blend) {
            work_row<RowWork::blend_unmodulated>(out, from, w);
        } else {
            work_row<RowWork::blend>(out, from, w);
        }
    }
    SDL_UnlockTexture(scratch);
    if (!ok) return false;
    SDL_SetTextureBlendMode(scratch, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(scratch, 255);
    SDL_SetTextureColorMod(scratch, 255, 255, 255);
    *result = SDL_RenderCopy(renderer, scratch, &area, &on_screen) == 0 ? 0 : -1;
    return true;
}

void plat_set_scaled_copy(bool enabled) {
    g_scaled.enabled = enabled;
}

void scaled_copy_forget(int picture) {
    for (Prepared& p : g_scaled.prepared) {
        if (p.key.picture == picture) drop(p);
    }
}

void scaled_copy_shutdown() {
    if (g_scaled.scratch != nullptr) SDL_DestroyTexture(g_scaled.scratch);
    const bool enabled = g_scaled.enabled;
    g_scaled = ScaledCopy{};
    g_scaled.enabled = enabled;
}
