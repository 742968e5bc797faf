// Our own rasterizer for turned and slanted quads on the software renderer.
#include "platform/quad_raster.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/draw_state.h"
#include "platform/kit.h"

namespace {

// Quads that are not plain rectangles are rasterized here on the software renderer:
// SDL's own triangles cost about 20 us a petal, and about 1 ms for a stage card drawn
// slanted. The rules are SDL's (corners at half-pixel fixed point, top-left edges,
// texels picked by truncated barycentric weights, vertex colour as modulation, its
// additive and blend formulas), so the pixels come out the same; they are worked into
// the screen read back under the quad.
//
// A cell modulated by a colour, premultiplied as SDL's triangles take it.
struct ModulatedCell {
    int handle = 0;
    int trans = 0;
    uint32_t color = 0;
    uint64_t last_use = 0;
    bool opaque = false;  // every texel at full alpha
    std::vector<uint32_t> texels;
};

// A quad whose texels are all opaque, blended or copied, covers the screen under it
// whatever was there: its pixels are kept, clear around the quad, and copied through
// SDL's blend of an unmodulated picture, which leaves the screen under a clear texel and
// puts an opaque one in place. The stage select's cards come back every frame.
struct KeptQuad {
    int handle = 0;
    int trans = 0;
    uint32_t color = 0;
    int xs[4] = {};
    int ys[4] = {};
    SDL_Texture* texture = nullptr;
    int w = 0;
    int h = 0;
    uint64_t last_use = 0;
};

constexpr int QUAD_RASTER_KEPT = 8;
// Smaller quads (petals by the hundred) are worked into the screen as they come.
constexpr int QUAD_RASTER_KEPT_MIN_PIXELS = 64 * 64;

// Petals come by the hundred with one picture and colour; the stage select draws four
// cards in one tint every frame.
constexpr int QUAD_RASTER_CELLS = 8;

struct QuadRaster {
    ModulatedCell cells[QUAD_RASTER_CELLS];
    KeptQuad kept[QUAD_RASTER_KEPT];
    uint64_t use_clock = 0;
    SDL_Renderer* renderer = nullptr;
    bool enabled = true;
    SDL_Texture* scratch = nullptr;
    int scratch_w = 0;
    int scratch_h = 0;
    std::vector<uint32_t> pixels;
};

QuadRaster g_quad_raster;

// Corners further out, or cells larger than these go to SDL, and so do quads whose
// bounding box times the cell would overflow SDL's integer sums (a texel corner times
// twice a triangle's area in half pixels): they would overflow where ours do not.
constexpr int QUAD_RASTER_MAX_COORD = 2048;
constexpr int QUAD_RASTER_MAX_CELL = 1024;
constexpr int64_t QUAD_RASTER_MAX_SUM = INT32_MAX;

struct FixedPoint {
    int x, y;
};

int64_t cross(FixedPoint a, FixedPoint b, int64_t cx, int64_t cy) {
    return int64_t(b.x - a.x) * (cy - a.y) - int64_t(b.y - a.y) * (cx - a.x);
}

bool top_left(FixedPoint a, FixedPoint b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

bool quad_raster_ready(SDL_Renderer* renderer) {
    QuadRaster& q = g_quad_raster;
    if (q.renderer != renderer) {
        q.renderer = renderer;
        q.scratch = nullptr;
        q.scratch_w = q.scratch_h = 0;
        for (KeptQuad& k : q.kept) k = KeptQuad{};
    }
    return q.enabled && software_renderer(renderer) &&
           SDL_RenderIsClipEnabled(renderer) == SDL_FALSE;
}

SDL_Texture* quad_scratch(int w, int h) {
    QuadRaster& q = g_quad_raster;
    if (q.scratch != nullptr && q.scratch_w >= w && q.scratch_h >= h) return q.scratch;
    if (q.scratch != nullptr) SDL_DestroyTexture(q.scratch);
    q.scratch_w = w > q.scratch_w ? w : q.scratch_w;
    q.scratch_h = h > q.scratch_h ? h : q.scratch_h;
    q.scratch = SDL_CreateTexture(q.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  q.scratch_w, q.scratch_h);
    if (q.scratch == nullptr) {
        q.scratch_w = q.scratch_h = 0;
        return nullptr;
    }
    SDL_SetTextureBlendMode(q.scratch, SDL_BLENDMODE_NONE);
    return q.scratch;
}

// floor(n / d) for one d used on many n: a multiply by the reciprocal, then
// corrected to the exact quotient (a division costs more than the pixels of a row).
struct FloorDiv {
    int64_t d = 1;
    double inv = 1.0;
    explicit FloorDiv(int64_t den) : d(den), inv(1.0 / double(den)) {}
    int64_t operator()(int64_t n) const {
        int64_t q = int64_t(double(n) * inv);
        while (q * d > n) --q;
        while ((q + 1) * d <= n) ++q;
        return q;
    }
};

// floor(n / den) where n grows by a fixed step from pixel to pixel: the quotient
// and remainder are carried instead of dividing at every pixel. Inside the
// triangle n is never negative, so this is the truncated quotient SDL takes there.
struct TexelStep {
    FloorDiv div;
    int64_t q = 0, r = 0, dq = 0, dr = 0;
    TexelStep(int64_t step, int64_t den) : div(den), dq(div(step)), dr(step - dq * den) {}
    void start(int64_t n) {
        q = div(n);
        r = n - q * div.d;
    }
    void next() {
        // Without a branch: the carry comes at no predictable pixel.
        r += dr;
        const int64_t carry = r >= div.d;
        q += dq + carry;
        r -= div.d & -carry;
    }
};

// Pixel k of a row lies inside an edge when w + k * step + bias >= 0.
struct EdgeSpan {
    int64_t step, bias;
    FloorDiv div;
    EdgeSpan(int64_t s, int64_t b) : step(s), bias(b), div(s < 0 ? -s : (s > 0 ? s : 1)) {}
    // Narrows [*from, *to) to the pixels inside, for the row starting at w.
    void clip(int64_t w, int64_t* from, int64_t* to) const {
        if (step == 0) {
            if (w + bias < 0) *to = *from;
        } else if (step > 0) {
            *from = std::max(*from, -div(w + bias));
        } else {
            *to = std::min(*to, div(w + bias) + 1);
        }
    }
};

// Each colour channel of `add` added to `dst`'s, at most 255; dst's alpha stays.
uint32_t add_saturated(uint32_t dst, uint32_t add) {
    const uint32_t r = std::min<uint32_t>(((dst >> 16) & 255) + ((add >> 16) & 255), 255);
    const uint32_t g = std::min<uint32_t>(((dst >> 8) & 255) + ((add >> 8) & 255), 255);
    const uint32_t b = std::min<uint32_t>((dst & 255) + (add & 255), 255);
    return (dst & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

// Two channels at once, in bits 0-7 and 16-23 of `pair`, each times `f` (0-255) divided
// by 255 and truncated: for n up to 255 x 255, n / 255 is (n + 1 + (n >> 8)) >> 8.
uint32_t pair_mul_div_255(uint32_t pair, uint32_t f) {
    const uint32_t n = pair * f;
    return ((n + 0x00010001u + ((n >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}

// SDL's blend of a premultiplied texel `p` over `dst`: dst x (255 - a) / 255 + p in every
// channel, the alpha too.
uint32_t blend_premultiplied(uint32_t dst, uint32_t p) {
    const uint32_t keep = 255 - (p >> 24);
    if (keep == 0) return p;
    return p + pair_mul_div_255(dst & 0x00FF00FFu, keep) +
           (pair_mul_div_255((dst >> 8) & 0x00FF00FFu, keep) << 8);
}

// How a texel goes into the screen: SDL's additive or blend formula.
enum class QuadWork { add, blend };

// Works one triangle of the quad into the pixels read back from the screen, whose
// top left is screen (ox, oy), `bw` x `bh` of them. `s` are the texel corners in
// the cell padded by one column and row; `texels` is the cell itself, modulated.
template <QuadWork WORK>
void raster_triangle(const FixedPoint d[3], const FixedPoint s_in[3], const uint32_t* texels,
                     int cell_w, int cell_h, int ox, int oy, int bw, int bh) {
    int64_t area = cross(d[0], d[1], d[2].x, d[2].y);
    if (area == 0) return;
    const bool clockwise = area > 0;
    if (!clockwise) area = -area;

    // The texel corners stop one short of their largest value, as SDL's do.
    FixedPoint s[3] = {s_in[0], s_in[1], s_in[2]};
    const int max_sx = std::max({s[0].x, s[1].x, s[2].x});
    const int max_sy = std::max({s[0].y, s[1].y, s[2].y});
    const bool wide = max_sx > std::min({s[0].x, s[1].x, s[2].x});
    const bool tall = max_sy > std::min({s[0].y, s[1].y, s[2].y});
    for (FixedPoint& p : s) {
        if (wide && p.x == max_sx) p.x--;
        if (tall && p.y == max_sy) p.y--;
    }

    // Pixels whose centres may lie inside, within the scratch area.
    const int min_x = std::min({d[0].x, d[1].x, d[2].x}) >> 1;
    const int min_y = std::min({d[0].y, d[1].y, d[2].y}) >> 1;
    const int max_x = std::max({d[0].x, d[1].x, d[2].x}) >> 1;
    const int max_y = std::max({d[0].y, d[1].y, d[2].y}) >> 1;
    const int x0 = std::max(min_x, ox);
    const int y0 = std::max(min_y, oy);
    const int x1 = std::min(max_x, ox + bw);
    const int y1 = std::min(max_y, oy + bh);
    if (x0 >= x1 || y0 >= y1) return;

    const int sign = clockwise ? 1 : -1;
    const int64_t step0 = int64_t(sign) * (d[1].y - d[2].y) * 2;
    const int64_t step1 = int64_t(sign) * (d[2].y - d[0].y) * 2;
    const int64_t step2 = int64_t(sign) * (d[0].y - d[1].y) * 2;
    const EdgeSpan edge0(step0, top_left(d[1], d[2], clockwise) ? 0 : -1);
    const EdgeSpan edge1(step1, top_left(d[2], d[0], clockwise) ? 0 : -1);
    const EdgeSpan edge2(step2, top_left(d[0], d[1], clockwise) ? 0 : -1);
    const int64_t s20x = s[0].x - s[2].x;
    const int64_t s21x = s[1].x - s[2].x;
    const int64_t s20y = s[0].y - s[2].y;
    const int64_t s21y = s[1].y - s[2].y;
    const int64_t base_x = int64_t(s[2].x) * area;
    const int64_t base_y = int64_t(s[2].y) * area;
    TexelStep tx(step0 * s20x + step1 * s21x, area);
    TexelStep ty(step0 * s20y + step1 * s21y, area);
    const int last_x = cell_w - 1;
    const int last_y = cell_h - 1;

    for (int y = y0; y < y1; ++y) {
        const int64_t py = 2 * int64_t(y) + 1;
        const int64_t px = 2 * int64_t(x0) + 1;
        const int64_t w0 = sign * cross(d[1], d[2], px, py);
        const int64_t w1 = sign * cross(d[2], d[0], px, py);
        const int64_t w2 = sign * cross(d[0], d[1], px, py);
        // The run of pixels inside, from the three edges.
        int64_t from = 0;
        int64_t to = x1 - x0;
        edge0.clip(w0, &from, &to);
        edge1.clip(w1, &from, &to);
        edge2.clip(w2, &from, &to);
        if (from >= to) continue;
        tx.start((w0 + from * step0) * s20x + (w1 + from * step1) * s21x + base_x);
        ty.start((w0 + from * step0) * s20y + (w1 + from * step1) * s21y + base_y);
        uint32_t* out = &g_quad_raster.pixels[size_t(y - oy) * size_t(bw) + size_t(x0 - ox)];
        for (int64_t k = from; k < to; ++k, tx.next(), ty.next()) {
            // The padded cell repeats its last column and row.
            const int cx = tx.q < last_x ? int(tx.q) : last_x;
            const int cy = ty.q < last_y ? int(ty.q) : last_y;
            const uint32_t t = texels[size_t(cy) * size_t(cell_w) + size_t(cx)];
            if constexpr (WORK == QuadWork::add) {
                out[k] = add_saturated(out[k], t);
            } else {
                out[k] = blend_premultiplied(out[k], t);
            }
        }
    }
}

// The vertex colour SDL's triangles take the drawing state as: the tint, and the blend
// parameter as alpha (full in blend mode none).
SDL_Color vertex_color() {
    const PlatDrawState& st = plat_draw_state();
    const int alpha = st.mode == GFX_BLEND_NONE ? 255 : st.param;
    return SDL_Color{Uint8(st.tint_r), Uint8(st.tint_g), Uint8(st.tint_b), Uint8(alpha)};
}

uint32_t color_key(SDL_Color c) {
    return (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}

// The cell's texels as SDL's triangles take them: each channel times the vertex
// colour's, then, below full alpha, times the alpha so got, each divided by 255 and
// truncated. Kept for the last few cells and colours drawn.
const ModulatedCell& modulated_cell(int handle, const CellPixels& cell, int trans, SDL_Color c) {
    QuadRaster& q = g_quad_raster;
    const uint32_t color = color_key(c);
    ++q.use_clock;
    ModulatedCell* oldest = &q.cells[0];
    for (ModulatedCell& m : q.cells) {
        if (m.handle == handle && m.trans == trans && m.color == color) {
            m.last_use = q.use_clock;
            return m;
        }
        if (m.last_use < oldest->last_use) oldest = &m;
    }
    ModulatedCell& m = *oldest;
    const uint32_t opaque = trans == 0 ? 0xFF000000u : 0u;
    m.texels.resize(size_t(cell.w) * size_t(cell.h));
    m.opaque = true;
    for (int y = 0; y < cell.h; ++y) {
        for (int x = 0; x < cell.w; ++x) {
            const uint32_t t = cell.argb[size_t(y) * size_t(cell.pitch) + size_t(x)] | opaque;
            const uint32_t a = (t >> 24) * c.a / 255;
            uint32_t r = ((t >> 16) & 255) * c.r / 255;
            uint32_t g = ((t >> 8) & 255) * c.g / 255;
            uint32_t b = (t & 255) * c.b / 255;
            if (a < 255) {
                r = r * a / 255;
                g = g * a / 255;
                b = b * a / 255;
                m.opaque = false;
            }
            m.texels[size_t(y) * size_t(cell.w) + size_t(x)] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    m.handle = handle;
    m.trans = trans;
    m.color = color;
    m.last_use = q.use_clock;
    return m;
}

// Adds one triangle with corners anywhere (screen points d, cell points s in texels)
// to the pixels read back from the screen area at (ox, oy), bw x bh. Worked in
// doubles: the cost is the rows and pixels covered on the screen, whatever the corners.
void raster_far_triangle(const double dx[3], const double dy[3], const double su[3],
                         const double sv[3], const uint32_t* texels, int cell_w, int cell_h, int ox,
                         int oy, int bw, int bh) {
    // Edge k runs from corner k+1 to corner k+2; e_k(px, py) = a * px + b * py + c.
    double a[3], b[3], c[3];
    for (int k = 0; k < 3; ++k) {
        const int i = (k + 1) % 3;
        const int j = (k + 2) % 3;
        a[k] = -(dy[j] - dy[i]);
        b[k] = dx[j] - dx[i];
        c[k] = -(a[k] * dx[i] + b[k] * dy[i]);
    }
    const double area = a[0] * dx[0] + b[0] * dy[0] + c[0];
    if (!(area != 0.0) || !std::isfinite(area)) return;
    // The texel point as a * px + b * py + c, from the corners' weights (edge / area).
    const double ux = (a[0] * su[0] + a[1] * su[1] + a[2] * su[2]) / area;
    const double uy = (b[0] * su[0] + b[1] * su[1] + b[2] * su[2]) / area;
    const double uc = (c[0] * su[0] + c[1] * su[1] + c[2] * su[2]) / area;
    const double vx = (a[0] * sv[0] + a[1] * sv[1] + a[2] * sv[2]) / area;
    const double vy = (b[0] * sv[0] + b[1] * sv[1] + b[2] * sv[2]) / area;
    const double vc = (c[0] * sv[0] + c[1] * sv[1] + c[2] * sv[2]) / area;
    const double min_y = std::min({dy[0], dy[1], dy[2]});
    const double max_y = std::max({dy[0], dy[1], dy[2]});
    const int y0 = int(std::clamp(std::ceil(min_y - 0.5), double(oy), double(oy + bh)));
    const int y1 = int(std::clamp(std::ceil(max_y - 0.5), double(oy), double(oy + bh)));
    for (int y = y0; y < y1; ++y) {
        const double py = y + 0.5;
        // The pixels whose centres have every edge value on the area's side.
        double from = ox;
        double to = ox + bw;
        for (int k = 0; k < 3; ++k) {
            const double ak = area > 0 ? a[k] : -a[k];
            const double rest = (area > 0 ? 1 : -1) * (b[k] * py + c[k]);
            // ak * (x + 0.5) + rest >= 0
            if (ak > 0) {
                from = std::max(from, std::ceil(-rest / ak - 0.5));
            } else if (ak < 0) {
                to = std::min(to, std::floor(-rest / ak - 0.5) + 1.0);
            } else if (rest < 0) {
                to = from;
            }
        }
        if (!(from < to)) continue;
        const int x_from = int(from);
        const int x_to = int(to);
        uint32_t* out = &g_quad_raster.pixels[size_t(y - oy) * size_t(bw)];
        // The texel point is linear along the row: stepped, not solved, per pixel.
        double u = uy * py + uc + ux * (x_from + 0.5);
        double v = vy * py + vc + vx * (x_from + 0.5);
        for (int x = x_from; x < x_to; ++x, u += ux, v += vx) {
            const int cx = int(std::clamp(std::floor(u), 0.0, double(cell_w - 1)));
            const int cy = int(std::clamp(std::floor(v), 0.0, double(cell_h - 1)));
            out[x - ox] =
                add_saturated(out[x - ox], texels[size_t(cy) * size_t(cell_w) + size_t(cx)]);
        }
    }
}

// The screen under dst (on the screen, not empty) is read, the quad's triangles are added
// to it by `raster` from the cell's texels as tinted now, and it is copied back: SDL's
// additive copy takes several times longer than the three. False leaves the quad to SDL.
template <typename Raster>
bool add_under_box(SDL_Renderer* renderer, int handle, const CellPixels& cell, int trans,
                   const SDL_Rect& dst, int* result, Raster raster) {
    SDL_Texture* scratch = quad_scratch(dst.w, dst.h);
    if (scratch == nullptr) return false;
    std::vector<uint32_t>& pixels = g_quad_raster.pixels;
    pixels.resize(size_t(dst.w) * size_t(dst.h));
    if (SDL_RenderReadPixels(renderer, &dst, SDL_PIXELFORMAT_ARGB8888, pixels.data(), dst.w * 4) !=
        0)
        return false;
    raster(modulated_cell(handle, cell, trans, vertex_color()).texels.data());
    const SDL_Rect area{0, 0, dst.w, dst.h};
    if (SDL_UpdateTexture(scratch, &area, pixels.data(), dst.w * 4) != 0) return false;
    *result = copy_unmodulated(renderer, scratch, SDL_BLENDMODE_NONE, dst);
    return true;
}

// Copies the kept pixels of an opaque quad (corners xs, ys; dst its box on the screen),
// rasterizing them with `raster` first when they are not kept yet. False leaves the quad
// to SDL.
template <typename Raster>
bool copy_kept_quad(SDL_Renderer* renderer, int handle, const CellPixels& cell, int trans,
                    const int xs[4], const int ys[4], const SDL_Rect& dst, int* result,
                    Raster raster) {
    QuadRaster& q = g_quad_raster;
    const SDL_Color c = vertex_color();
    const uint32_t color = color_key(c);
    ++q.use_clock;
    KeptQuad* oldest = &q.kept[0];
    KeptQuad* found = nullptr;
    for (KeptQuad& k : q.kept) {
        if (k.texture != nullptr && k.handle == handle && k.trans == trans && k.color == color &&
            std::equal(xs, xs + 4, k.xs) && std::equal(ys, ys + 4, k.ys)) {
            found = &k;
            break;
        }
        if (k.last_use < oldest->last_use) oldest = &k;
    }
    if (found == nullptr) {
        KeptQuad& k = *oldest;
        const uint32_t* texels = modulated_cell(handle, cell, trans, c).texels.data();
        if (k.texture == nullptr || k.w < dst.w || k.h < dst.h) {
            if (k.texture != nullptr) SDL_DestroyTexture(k.texture);
            k = KeptQuad{};
            k.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STATIC, dst.w, dst.h);
            if (k.texture == nullptr) return false;
            k.w = dst.w;
            k.h = dst.h;
        }
        // Marked unused until its pixels are in.
        k.handle = 0;
        std::vector<uint32_t>& pixels = q.pixels;
        pixels.assign(size_t(dst.w) * size_t(dst.h), 0u);
        raster(texels);
        const SDL_Rect area{0, 0, dst.w, dst.h};
        if (SDL_UpdateTexture(k.texture, &area, pixels.data(), dst.w * 4) != 0) return false;
        k.handle = handle;
        k.trans = trans;
        k.color = color;
        std::copy(xs, xs + 4, k.xs);
        std::copy(ys, ys + 4, k.ys);
        found = &k;
    }
    found->last_use = q.use_clock;
    *result = copy_unmodulated(renderer, found->texture, SDL_BLENDMODE_BLEND, dst);
    return true;
}

}  // namespace

bool draw_far_quad_rasterized(SDL_Renderer* renderer, int handle, const CellPixels& cell,
                              const double xs[4], const double ys[4], int trans, int* result) {
    const PlatDrawState& st = plat_draw_state();
    if (st.mode != GFX_BLEND_ADD || !quad_raster_ready(renderer)) return false;
    const double left = std::max(std::floor(std::min({xs[0], xs[1], xs[2], xs[3]})), 0.0);
    const double top = std::max(std::floor(std::min({ys[0], ys[1], ys[2], ys[3]})), 0.0);
    const double right =
        std::min(std::ceil(std::max({xs[0], xs[1], xs[2], xs[3]})), double(GFX_SCREEN_W));
    const double bottom =
        std::min(std::ceil(std::max({ys[0], ys[1], ys[2], ys[3]})), double(GFX_SCREEN_H));
    *result = 0;
    if (!(left < right && top < bottom)) return true;
    const int ox = int(left);
    const int oy = int(top);
    const SDL_Rect dst{ox, oy, int(right) - ox, int(bottom) - oy};
    const double su[4] = {0.0, double(cell.w), double(cell.w), 0.0};
    const double sv[4] = {0.0, 0.0, double(cell.h), double(cell.h)};
    return add_under_box(renderer, handle, cell, trans, dst, result, [&](const uint32_t* texels) {
        for (const auto& tri : {std::array<int, 3>{0, 1, 2}, std::array<int, 3>{0, 2, 3}}) {
            const double dx[3] = {xs[tri[0]], xs[tri[1]], xs[tri[2]]};
            const double dy[3] = {ys[tri[0]], ys[tri[1]], ys[tri[2]]};
            const double u[3] = {su[tri[0]], su[tri[1]], su[tri[2]]};
            const double v[3] = {sv[tri[0]], sv[tri[1]], sv[tri[2]]};
            raster_far_triangle(dx, dy, u, v, texels, cell.w, cell.h, ox, oy, dst.w, dst.h);
        }
    });
}

// True when the corners take at most two values along each axis: a box with its sides
// along the axes, or less. SDL copies such a quad instead of drawing its triangles.
bool axis_box(const int xs[4], const int ys[4]) {
    auto two_values = [](const int v[4]) {
        int other = v[0];
        for (int k = 1; k < 4; ++k) {
            if (v[k] == v[0]) continue;
            if (other != v[0] && v[k] != other) return false;
            other = v[k];
        }
        return true;
    };
    return two_values(xs) && two_values(ys);
}

// Draws the quad (corners in order) when this path can, with the kit's result in
// `result`. False leaves it to SDL.
bool draw_quad_rasterized(SDL_Renderer* renderer, int handle, const CellPixels& cell,
                          const int xs[4], const int ys[4], int trans, int* result) {
    if (!quad_raster_ready(renderer)) return false;
    if (cell.w > QUAD_RASTER_MAX_CELL || cell.h > QUAD_RASTER_MAX_CELL) return false;
    for (int k = 0; k < 4; ++k) {
        if (std::abs(xs[k]) > QUAD_RASTER_MAX_COORD || std::abs(ys[k]) > QUAD_RASTER_MAX_COORD)
            return false;
    }
    if (axis_box(xs, ys)) return false;
    const int left = std::min({xs[0], xs[1], xs[2], xs[3]});
    const int right = std::max({xs[0], xs[1], xs[2], xs[3]});
    const int top = std::min({ys[0], ys[1], ys[2], ys[3]});
    const int bottom = std::max({ys[0], ys[1], ys[2], ys[3]});
    const int64_t largest_corner = std::max(cell.w, cell.h) + 1;
    if (int64_t(right - left) * (bottom - top) * 4 * largest_corner > QUAD_RASTER_MAX_SUM) {
        return false;
    }

    FixedPoint d[4];
    for (int k = 0; k < 4; ++k) d[k] = FixedPoint{xs[k] * 2, ys[k] * 2};
    // Triangles turning opposite ways overlap, and SDL adds the overlap twice.
    const int64_t first = cross(d[0], d[1], d[2].x, d[2].y);
    const int64_t second = cross(d[0], d[2], d[3].x, d[3].y);
    if ((first > 0 && second < 0) || (first < 0 && second > 0)) return false;

    const int ox = std::max(left, 0);
    const int oy = std::max(top, 0);
    const int bw = std::min(right, int(GFX_SCREEN_W)) - ox;
    const int bh = std::min(bottom, int(GFX_SCREEN_H)) - oy;
    *result = 0;
    if (bw <= 0 || bh <= 0) return true;
    const SDL_Rect dst{ox, oy, bw, bh};
    const int pw = cell.w + 1;
    const int ph = cell.h + 1;
    const FixedPoint tex[4] = {{0, 0}, {pw, 0}, {pw, ph}, {0, ph}};
    const bool add = plat_draw_state().mode == GFX_BLEND_ADD;
    auto raster = [&](const uint32_t* texels) {
        const FixedPoint da[3] = {d[0], d[1], d[2]};
        const FixedPoint sa[3] = {tex[0], tex[1], tex[2]};
        const FixedPoint db[3] = {d[0], d[2], d[3]};
        const FixedPoint sb[3] = {tex[0], tex[2], tex[3]};
        if (add) {
            raster_triangle<QuadWork::add>(da, sa, texels, cell.w, cell.h, ox, oy, bw, bh);
            raster_triangle<QuadWork::add>(db, sb, texels, cell.w, cell.h, ox, oy, bw, bh);
        } else {
            raster_triangle<QuadWork::blend>(da, sa, texels, cell.w, cell.h, ox, oy, bw, bh);
            raster_triangle<QuadWork::blend>(db, sb, texels, cell.w, cell.h, ox, oy, bw, bh);
        }
    };
    if (!add && bw * bh >= QUAD_RASTER_KEPT_MIN_PIXELS &&
        modulated_cell(handle, cell, trans, vertex_color()).opaque) {
        return copy_kept_quad(renderer, handle, cell, trans, xs, ys, dst, result, raster);
    }
    return add_under_box(renderer, handle, cell, trans, dst, result, raster);
}

void quad_raster_shutdown() {
    if (g_quad_raster.scratch != nullptr) SDL_DestroyTexture(g_quad_raster.scratch);
    for (KeptQuad& k : g_quad_raster.kept) {
        if (k.texture != nullptr) SDL_DestroyTexture(k.texture);
    }
    const bool raster = g_quad_raster.enabled;
    g_quad_raster = QuadRaster{};
    g_quad_raster.enabled = raster;
}

void plat_set_quad_raster(bool enabled) {
    g_quad_raster.enabled = enabled;
}
