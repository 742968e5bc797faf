// Images and the drawing operations: loading PNG files and sheets of cells,
// turned, scaled and quad-mapped copies, boxes, blend modes and the tint.
//
// Every image copy goes through SDL's renderer into the back buffer. An image is a
// cell of a sheet; a sheet holds the picture as a texture whose alpha is the file's
// own, or clear for black where the file has no alpha, plus a fully opaque texture
// made on the first draw without transparency. On the software renderer, additive
// turned quads and tinted large opaque pictures take exact shortcuts of our own.
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <vector>

#include "platform/draw_state.h"
#include "platform/image.h"
#include "platform/internal.h"
#include "platform/kit.h"

namespace {

struct Sheet {
    SDL_Texture* keyed = nullptr;
    SDL_Texture* opaque = nullptr;
    std::vector<uint32_t> argb;  // the keyed pixels, for the textures made later
    int width = 0;
    int height = 0;
    int refs = 0;
};

struct ImageEntry {
    int sheet = -1;
    SDL_Rect src{};
    bool alive = false;
    // For quads that are not plain rectangles: the cell alone with its last column
    // and row repeated once more. The renderer's triangles stretch texel 0 to the
    // texel before the largest coordinate over the quad, so the repeat makes every
    // texel of the cell cover its fair share.
    SDL_Texture* quad_keyed = nullptr;
    SDL_Texture* quad_opaque = nullptr;
};

std::vector<Sheet> g_sheets;
// Handle n is entry n - 1. Entries are never reused, so a freed handle stays dead.
std::vector<ImageEntry> g_images;

PlatDrawState g_draw_state{GFX_BLEND_NONE, 255, 255, 255, 255};

constexpr double GFX_PI = 3.14159265358979323846;
// Angles this close (degrees) to a whole or half turn are drawn unturned or flipped:
// turning is costly and the game's half turn is 3.1415926, a hair short of pi.
constexpr double GFX_ANGLE_SNAP_DEG = 1e-3;
// Edges further out than this are not drawn (and stay far from int overflow).
constexpr double GFX_MAX_EDGE = double(1 << 24);

int clamp_byte(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

SDL_Texture* make_texture(SDL_Renderer* renderer, const uint32_t* argb, int w, int h) {
    SDL_Texture* tex =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (tex == nullptr) return nullptr;
    if (SDL_UpdateTexture(tex, nullptr, argb, w * 4) != 0) {
        SDL_DestroyTexture(tex);
        return nullptr;
    }
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    return tex;
}

void release_sheet(Sheet& sheet) {
    if (sheet.opaque != nullptr && sheet.opaque != sheet.keyed) SDL_DestroyTexture(sheet.opaque);
    if (sheet.keyed != nullptr) SDL_DestroyTexture(sheet.keyed);
    sheet = Sheet{};
}

// Loads a PNG into a new sheet. Returns the sheet index or -1.
int load_sheet(const char* path) {
    SDL_Renderer* renderer = plat_renderer();
    if (renderer == nullptr) return -1;
    std::vector<uint8_t> file;
    if (!plat_read_file_cp932(path, PLAT_IMAGE_MAX_FILE_BYTES, &file)) return -1;
    PlatImage image;
    if (!plat_decode_png(file.data(), file.size(), &image)) return -1;

    Sheet sheet;
    sheet.width = image.width;
    sheet.height = image.height;
    sheet.argb.resize(size_t(image.width) * size_t(image.height));
    bool all_opaque = true;
    for (size_t i = 0; i < sheet.argb.size(); ++i) {
        const uint8_t* p = &image.rgba[i * 4];
        uint32_t a = p[3];
        // Without an alpha channel, black is the clear colour.
        if (!image.has_alpha) a = (p[0] | p[1] | p[2]) == 0 ? 0 : 255;
        all_opaque = all_opaque && a == 255;
        sheet.argb[i] = (a << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
    sheet.keyed = make_texture(renderer, sheet.argb.data(), sheet.width, sheet.height);
    if (sheet.keyed == nullptr) return -1;
    if (all_opaque) sheet.opaque = sheet.keyed;

    for (size_t i = 0; i < g_sheets.size(); ++i) {
        if (g_sheets[i].refs == 0 && g_sheets[i].keyed == nullptr) {
            g_sheets[i] = std::move(sheet);
            return int(i);
        }
    }
    g_sheets.push_back(std::move(sheet));
    return int(g_sheets.size() - 1);
}

void drop_unused_sheet(int index) {
    Sheet& sheet = g_sheets[size_t(index)];
    if (sheet.refs <= 0) release_sheet(sheet);
}

int add_image(int sheet, SDL_Rect src) {
    if (g_images.size() >= size_t(INT_MAX - 1)) return -1;
    g_images.push_back(ImageEntry{sheet, src, true});
    g_sheets[size_t(sheet)].refs++;
    return int(g_images.size());
}

const ImageEntry* find_image(int handle) {
    if (handle <= 0 || size_t(handle) > g_images.size()) return nullptr;
    const ImageEntry& entry = g_images[size_t(handle) - 1];
    return entry.alive ? &entry : nullptr;
}

SDL_Texture* texture_for(const ImageEntry& entry, int trans) {
    Sheet& sheet = g_sheets[size_t(entry.sheet)];
    if (trans != 0) return sheet.keyed;
    if (sheet.opaque == nullptr) {
        std::vector<uint32_t> solid(sheet.argb);
        for (uint32_t& px : solid) px |= 0xFF000000u;
        sheet.opaque = make_texture(plat_renderer(), solid.data(), sheet.width, sheet.height);
    }
    return sheet.opaque;
}

SDL_Texture* quad_texture_for(ImageEntry& entry, int trans) {
    SDL_Texture*& tex = trans != 0 ? entry.quad_keyed : entry.quad_opaque;
    if (tex != nullptr) return tex;
    const Sheet& sheet = g_sheets[size_t(entry.sheet)];
    const int w = entry.src.w + 1;
    const int h = entry.src.h + 1;
    std::vector<uint32_t> padded(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const int sy = entry.src.y + (y < entry.src.h ? y : entry.src.h - 1);
        for (int x = 0; x < w; ++x) {
            const int sx = entry.src.x + (x < entry.src.w ? x : entry.src.w - 1);
            uint32_t px = sheet.argb[size_t(sy) * size_t(sheet.width) + size_t(sx)];
            if (trans == 0) px |= 0xFF000000u;
            padded[size_t(y) * size_t(w) + size_t(x)] = px;
        }
    }
    tex = make_texture(plat_renderer(), padded.data(), w, h);
    return tex;
}

void release_quad_textures(ImageEntry& entry) {
    if (entry.quad_keyed != nullptr) SDL_DestroyTexture(entry.quad_keyed);
    if (entry.quad_opaque != nullptr) SDL_DestroyTexture(entry.quad_opaque);
    entry.quad_keyed = nullptr;
    entry.quad_opaque = nullptr;
}

// The software renderer, where the shortcuts below pay (and are exact).
struct RendererKind {
    SDL_Renderer* renderer = nullptr;
    bool software = false;
};

RendererKind g_renderer_kind;

bool software_renderer(SDL_Renderer* renderer) {
    RendererKind& k = g_renderer_kind;
    if (renderer != k.renderer) {
        k.renderer = renderer;
        SDL_RendererInfo info{};
        k.software =
            SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    return k.software;
}

// Turned quads in additive mode on the software renderer are rasterized here:
// SDL's own triangles cost about 20 us a petal. The rules are SDL's (corners at
// half-pixel fixed point, top-left edges, texels picked by truncated barycentric
// weights, vertex colour as modulation, additive formula), so the pixels come
// out the same; they are added to the screen read back under the quad.
struct QuadRaster {
    // The cell last drawn, its texels already modulated by the colour: petals come
    // by the hundred with the same picture and colour.
    int handle = 0;
    int trans = 0;
    uint32_t color = 0;
    std::vector<uint32_t> texels;
    SDL_Renderer* renderer = nullptr;
    bool enabled = true;
    SDL_Texture* scratch = nullptr;
    int scratch_w = 0;
    int scratch_h = 0;
    std::vector<uint32_t> pixels;
};

QuadRaster g_quad_raster;

// Corners further out, quads wider or taller, or cells larger than these go to SDL:
// its integer sums would overflow where ours do not.
constexpr int QUAD_RASTER_MAX_COORD = 2048;
constexpr int QUAD_RASTER_MAX_SPAN = 256;
constexpr int QUAD_RASTER_MAX_CELL = 1024;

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

// Adds one triangle of the quad to the pixels read back from the screen, whose
// top left is screen (ox, oy), `bw` x `bh` of them. `s` are the texel corners in
// the cell padded by one column and row; `texels` is the cell itself, modulated.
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
            out[k] = add_saturated(out[k], texels[size_t(cy) * size_t(cell_w) + size_t(cx)]);
        }
    }
}

// The cell's texels as SDL's triangles add them: each channel times the vertex
// colour's, then times the alpha so got, each divided by 255 and truncated.
const uint32_t* modulated_cell(int handle, const ImageEntry& entry, int trans, SDL_Color c) {
    QuadRaster& q = g_quad_raster;
    const uint32_t color =
        (uint32_t(c.a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    if (q.handle == handle && q.trans == trans && q.color == color) return q.texels.data();
    const Sheet& sheet = g_sheets[size_t(entry.sheet)];
    const uint32_t opaque = trans == 0 ? 0xFF000000u : 0u;
    q.texels.resize(size_t(entry.src.w) * size_t(entry.src.h));
    for (int y = 0; y < entry.src.h; ++y) {
        for (int x = 0; x < entry.src.w; ++x) {
            const uint32_t t =
                sheet
                    .argb[size_t(entry.src.y + y) * size_t(sheet.width) + size_t(entry.src.x + x)] |
                opaque;
            const uint32_t a = (t >> 24) * c.a / 255;
            uint32_t r = ((t >> 16) & 255) * c.r / 255;
            uint32_t g = ((t >> 8) & 255) * c.g / 255;
            uint32_t b = (t & 255) * c.b / 255;
            if (a < 255) {
                r = r * a / 255;
                g = g * a / 255;
                b = b * a / 255;
            }
            q.texels[size_t(y) * size_t(entry.src.w) + size_t(x)] = (r << 16) | (g << 8) | b;
        }
    }
    q.handle = handle;
    q.trans = trans;
    q.color = color;
    return q.texels.data();
}

// Draws the quad (corners in order) when this path can, with the kit's result in
// `result`. False leaves it to SDL.
bool draw_quad_rasterized(SDL_Renderer* renderer, int handle, const ImageEntry& entry,
                          const int xs[4], const int ys[4], int trans, int* result) {
    const PlatDrawState& st = g_draw_state;
    if (st.mode != GFX_BLEND_ADD || !quad_raster_ready(renderer)) return false;
    if (entry.src.w > QUAD_RASTER_MAX_CELL || entry.src.h > QUAD_RASTER_MAX_CELL) return false;
    for (int k = 0; k < 4; ++k) {
        if (std::abs(xs[k]) > QUAD_RASTER_MAX_COORD || std::abs(ys[k]) > QUAD_RASTER_MAX_COORD)
            return false;
        // An edge along an axis may be part of a rectangle, which SDL copies instead.
        const int n = (k + 1) % 4;
        if (xs[k] == xs[n] || ys[k] == ys[n]) return false;
    }
    const int left = std::min({xs[0], xs[1], xs[2], xs[3]});
    const int right = std::max({xs[0], xs[1], xs[2], xs[3]});
    const int top = std::min({ys[0], ys[1], ys[2], ys[3]});
    const int bottom = std::max({ys[0], ys[1], ys[2], ys[3]});
    if (right - left > QUAD_RASTER_MAX_SPAN || bottom - top > QUAD_RASTER_MAX_SPAN) return false;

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
    SDL_Texture* scratch = quad_scratch(bw, bh);
    if (scratch == nullptr) return false;

    // The screen under the quad is read, added to and copied back: SDL's additive
    // copy takes several times longer than the three.
    const SDL_Rect dst{ox, oy, bw, bh};
    std::vector<uint32_t>& pixels = g_quad_raster.pixels;
    pixels.resize(size_t(bw) * size_t(bh));
    if (SDL_RenderReadPixels(renderer, &dst, SDL_PIXELFORMAT_ARGB8888, pixels.data(), bw * 4) != 0)
        return false;
    const SDL_Color c{Uint8(st.tint_r), Uint8(st.tint_g), Uint8(st.tint_b), Uint8(st.param)};
    const uint32_t* texels = modulated_cell(handle, entry, trans, c);
    const int pw = entry.src.w + 1;
    const int ph = entry.src.h + 1;
    const FixedPoint tex[4] = {{0, 0}, {pw, 0}, {pw, ph}, {0, ph}};
    const FixedPoint da[3] = {d[0], d[1], d[2]};
    const FixedPoint sa[3] = {tex[0], tex[1], tex[2]};
    const FixedPoint db[3] = {d[0], d[2], d[3]};
    const FixedPoint sb[3] = {tex[0], tex[2], tex[3]};
    raster_triangle(da, sa, texels, entry.src.w, entry.src.h, ox, oy, bw, bh);
    raster_triangle(db, sb, texels, entry.src.w, entry.src.h, ox, oy, bw, bh);

    const SDL_Rect area{0, 0, bw, bh};
    if (SDL_UpdateTexture(scratch, &area, pixels.data(), bw * 4) != 0) return false;
    *result = SDL_RenderCopy(renderer, scratch, &area, &dst) == 0 ? 0 : -1;
    return true;
}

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

// The tinted copy of `entry`, drawn opaque at its own size, for the current state;
// null when SDL is to draw it.
SDL_Texture* tinted_copy(SDL_Renderer* renderer, const ImageEntry& entry) {
    const PlatDrawState& st = g_draw_state;
    const bool copied =
        st.mode == GFX_BLEND_NONE || (st.mode == GFX_BLEND_ALPHA && st.param == 255);
    const bool tinted = st.tint_r != 255 || st.tint_g != 255 || st.tint_b != 255;
    if (!copied || !tinted || entry.src.w * entry.src.h < TINTED_COPY_MIN_PIXELS ||
        !software_renderer(renderer)) {
        return nullptr;
    }
    TintedCopy& t = g_tinted;
    const int handle = int(&entry - g_images.data()) + 1;
    const uint32_t tint = (uint32_t(st.tint_r) << 16) | (uint32_t(st.tint_g) << 8) | st.tint_b;
    if (t.handle == handle && t.tint == tint && t.made) return t.texture;
    if (t.handle != handle || t.tint != tint) {
        t.handle = handle;
        t.tint = tint;
        t.made = false;
        return nullptr;
    }
    if (t.texture == nullptr || t.w != entry.src.w || t.h != entry.src.h) {
        if (t.texture != nullptr) SDL_DestroyTexture(t.texture);
        t.texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      entry.src.w, entry.src.h);
        t.w = t.texture != nullptr ? entry.src.w : 0;
        t.h = t.texture != nullptr ? entry.src.h : 0;
        if (t.texture == nullptr) return nullptr;
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_NONE);
    }
    const Sheet& sheet = g_sheets[size_t(entry.sheet)];
    std::vector<uint32_t> pixels(size_t(t.w) * size_t(t.h));
    for (int y = 0; y < t.h; ++y) {
        const uint32_t* from =
            &sheet.argb[size_t(entry.src.y + y) * size_t(sheet.width) + size_t(entry.src.x)];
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

int round_edge(double v) {
    return int(std::floor(v + 0.5));
}

// Draws an image scaled by `scale` and turned clockwise by `angle` radians about the
// image point (pivot_x, pivot_y), which lands on (x, y). With `centred` the pivot
// is the image's centre, the odd pixel right of and below it, also after a flip.
int draw_turned(const ImageEntry& entry, int x, int y, double pivot_x, double pivot_y, bool centred,
                double scale, double angle, int trans, int turn) {
    if (!std::isfinite(scale) || !std::isfinite(angle) || !std::isfinite(pivot_x) ||
        !std::isfinite(pivot_y)) {
        return 0;
    }
    if (scale == 0.0) return 0;
    const int w = entry.src.w;
    const int h = entry.src.h;
    int flip = SDL_FLIP_NONE;
    if (turn != 0) {
        flip ^= SDL_FLIP_HORIZONTAL;
        if (!centred) pivot_x = w - pivot_x;
    }
    if (scale < 0) {
        // A negative scale shows the picture turned by half a turn.
        scale = -scale;
        flip ^= SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL;
        if (!centred) {
            pivot_x = w - pivot_x;
            pivot_y = h - pivot_y;
        }
    }
    double degrees = std::fmod(angle * (180.0 / GFX_PI), 360.0);
    if (degrees < 0) degrees += 360.0;
    if (std::fabs(degrees - 180.0) < GFX_ANGLE_SNAP_DEG) {
        // A half turn about the pivot, drawn as two flips.
        flip ^= SDL_FLIP_HORIZONTAL | SDL_FLIP_VERTICAL;
        pivot_x = w - pivot_x;
        pivot_y = h - pivot_y;
        degrees = 0.0;
    } else if (degrees < GFX_ANGLE_SNAP_DEG || degrees > 360.0 - GFX_ANGLE_SNAP_DEG) {
        degrees = 0.0;
    }

    const double left = x - pivot_x * scale;
    const double right = x + (w - pivot_x) * scale;
    const double top = y - pivot_y * scale;
    const double bottom = y + (h - pivot_y) * scale;
    if (!(std::fabs(left) < GFX_MAX_EDGE && std::fabs(right) < GFX_MAX_EDGE &&
          std::fabs(top) < GFX_MAX_EDGE && std::fabs(bottom) < GFX_MAX_EDGE)) {
        return 0;
    }
    SDL_Rect dst;
    dst.x = round_edge(left);
    dst.y = round_edge(top);
    dst.w = round_edge(right) - dst.x;
    dst.h = round_edge(bottom) - dst.y;
    if (dst.w <= 0 || dst.h <= 0) return 0;

    SDL_Texture* tex = texture_for(entry, trans);
    if (tex == nullptr) return -1;
    SDL_Renderer* renderer = plat_renderer();
    if (degrees == 0.0 && flip == SDL_FLIP_NONE) {
        const Sheet& sheet = g_sheets[size_t(entry.sheet)];
        const bool opaque = tex == sheet.opaque;
        if (opaque && dst.w == entry.src.w && dst.h == entry.src.h) {
            SDL_Texture* tinted = tinted_copy(renderer, entry);
            if (tinted != nullptr) {
                const SDL_Rect whole{0, 0, entry.src.w, entry.src.h};
                return SDL_RenderCopy(renderer, tinted, &whole, &dst) == 0 ? 0 : -1;
            }
        }
        plat_apply_draw_state(tex, 255, 255, 255, opaque);
        return SDL_RenderCopy(renderer, tex, &entry.src, &dst) == 0 ? 0 : -1;
    }
    plat_apply_draw_state(tex, 255, 255, 255);
    const SDL_Point center{x - dst.x, y - dst.y};
    return SDL_RenderCopyEx(renderer, tex, &entry.src, &dst, degrees, &center,
                            SDL_RendererFlip(flip)) == 0
               ? 0
               : -1;
}

}  // namespace

const PlatDrawState& plat_draw_state() {
    return g_draw_state;
}

void plat_apply_draw_state(SDL_Texture* texture, int r, int g, int b, bool opaque) {
    const PlatDrawState& s = g_draw_state;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    int alpha = 255;
    if (s.mode == GFX_BLEND_ALPHA) alpha = s.param;
    // Blending an opaque picture at full strength is a copy, and SDL copies far faster.
    if (opaque && s.mode != GFX_BLEND_ADD && alpha == 255) blend = SDL_BLENDMODE_NONE;
    if (s.mode == GFX_BLEND_ADD) {
        blend = SDL_BLENDMODE_ADD;
        alpha = s.param;
    }
    SDL_SetTextureBlendMode(texture, blend);
    SDL_SetTextureAlphaMod(texture, Uint8(alpha));
    SDL_SetTextureColorMod(texture, Uint8(plat_scale_channel(r, s.tint_r)),
                           Uint8(plat_scale_channel(g, s.tint_g)),
                           Uint8(plat_scale_channel(b, s.tint_b)));
}

void gfx_shutdown() {
    for (Sheet& sheet : g_sheets) release_sheet(sheet);
    g_sheets.clear();
    // The entries stay, dead, so that handles of this run never name a later image.
    for (ImageEntry& entry : g_images) {
        release_quad_textures(entry);
        entry.alive = false;
    }
    g_draw_state = PlatDrawState{GFX_BLEND_NONE, 255, 255, 255, 255};
    if (g_quad_raster.scratch != nullptr) SDL_DestroyTexture(g_quad_raster.scratch);
    const bool raster = g_quad_raster.enabled;
    g_quad_raster = QuadRaster{};
    g_quad_raster.enabled = raster;
    if (g_tinted.texture != nullptr) SDL_DestroyTexture(g_tinted.texture);
    g_tinted = TintedCopy{};
    g_renderer_kind = RendererKind{};
}

void plat_set_quad_raster(bool enabled) {
    g_quad_raster.enabled = enabled;
}

int gfx_load_image(const char* path, int /*kind*/) {
    const int sheet = load_sheet(path);
    if (sheet < 0) return -1;
    const Sheet& s = g_sheets[size_t(sheet)];
    const int handle = add_image(sheet, SDL_Rect{0, 0, s.width, s.height});
    if (handle < 0) drop_unused_sheet(sheet);
    return handle;
}

int gfx_load_image_cells(const char* path, int total, int across, int down, int cell_w, int cell_h,
                         int* out, int /*kind*/) {
    if (out == nullptr || total <= 0 || across <= 0 || down <= 0 || cell_w <= 0 || cell_h <= 0 ||
        int64_t(total) > int64_t(across) * down) {
        return -1;
    }
    const int sheet = load_sheet(path);
    if (sheet < 0) return -1;
    const Sheet& s = g_sheets[size_t(sheet)];
    if (int64_t(across) * cell_w > s.width || int64_t(down) * cell_h > s.height ||
        g_images.size() + size_t(total) >= size_t(INT_MAX - 1)) {
        drop_unused_sheet(sheet);
        return -1;
    }
    for (int i = 0; i < total; ++i) {
        const SDL_Rect src{(i % across) * cell_w, (i / across) * cell_h, cell_w, cell_h};
        out[i] = add_image(sheet, src);
    }
    return 0;
}

int gfx_delete_image(int handle) {
    const ImageEntry* found = find_image(handle);
    if (found == nullptr) return -1;
    ImageEntry& entry = g_images[size_t(handle) - 1];
    release_quad_textures(entry);
    entry.alive = false;
    g_sheets[size_t(entry.sheet)].refs--;
    drop_unused_sheet(entry.sheet);
    return 0;
}

int gfx_draw_image_rotated(int x, int y, double scale, double angle, int handle, int trans,
                           int turn) {
    const ImageEntry* entry = find_image(handle);
    if (entry == nullptr || plat_renderer() == nullptr) return -1;
    return draw_turned(*entry, x, y, entry->src.w / 2, entry->src.h / 2, true, scale, angle, trans,
                       turn);
}

int gfx_draw_image_rotated_pivot(int x, int y, int pivot_x, int pivot_y, double scale, double angle,
                                 int handle, int trans, int turn) {
    const ImageEntry* entry = find_image(handle);
    if (entry == nullptr || plat_renderer() == nullptr) return -1;
    return draw_turned(*entry, x, y, pivot_x, pivot_y, false, scale, angle, trans, turn);
}

int gfx_draw_quad_image(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int handle,
                        int trans) {
    SDL_Renderer* renderer = plat_renderer();
    if (find_image(handle) == nullptr || renderer == nullptr) return -1;
    ImageEntry& entry = g_images[size_t(handle) - 1];

    // A rectangle with the picture upright or mirrored is a plain (flipped) copy.
    if (x1 == x4 && x2 == x3 && y1 == y2 && y3 == y4) {
        if (x1 == x2 || y1 == y4) return 0;
        SDL_Texture* tex = texture_for(entry, trans);
        if (tex == nullptr) return -1;
        const SDL_Rect dst{x1 < x2 ? x1 : x2, y1 < y4 ? y1 : y4, x1 < x2 ? x2 - x1 : x1 - x2,
                           y1 < y4 ? y4 - y1 : y1 - y4};
        int flip = SDL_FLIP_NONE;
        if (x2 < x1) flip |= SDL_FLIP_HORIZONTAL;
        if (y4 < y1) flip |= SDL_FLIP_VERTICAL;
        plat_apply_draw_state(tex, 255, 255, 255);
        return SDL_RenderCopyEx(renderer, tex, &entry.src, &dst, 0.0, nullptr,
                                SDL_RendererFlip(flip)) == 0
                   ? 0
                   : -1;
    }

    const int xs[4] = {x1, x2, x3, x4};
    const int ys[4] = {y1, y2, y3, y4};
    int drawn = 0;
    if (draw_quad_rasterized(renderer, handle, entry, xs, ys, trans, &drawn)) return drawn;

    SDL_Texture* tex = quad_texture_for(entry, trans);
    if (tex == nullptr) return -1;
    // Geometry ignores the texture's modulation: tint and blend parameter go into
    // the vertex colours. An axis-parallel quad may become a plain copy that takes
    // them as the texture's modulation, which every copy sets afresh anyway.
    plat_apply_draw_state(tex, 255, 255, 255);
    const PlatDrawState& s = g_draw_state;
    const SDL_Color color{Uint8(s.tint_r), Uint8(s.tint_g), Uint8(s.tint_b),
                          Uint8(s.mode == GFX_BLEND_NONE ? 255 : s.param)};
    const SDL_Vertex verts[4] = {
        {SDL_FPoint{float(x1), float(y1)}, color, SDL_FPoint{0.0f, 0.0f}},
        {SDL_FPoint{float(x2), float(y2)}, color, SDL_FPoint{1.0f, 0.0f}},
        {SDL_FPoint{float(x3), float(y3)}, color, SDL_FPoint{1.0f, 1.0f}},
        {SDL_FPoint{float(x4), float(y4)}, color, SDL_FPoint{0.0f, 1.0f}},
    };
    const int indices[6] = {0, 1, 2, 0, 2, 3};
    return SDL_RenderGeometry(renderer, tex, verts, 4, indices, 6) == 0 ? 0 : -1;
}

int gfx_draw_rect(int x1, int y1, int x2, int y2, unsigned color, int fill) {
    SDL_Renderer* renderer = plat_renderer();
    if (renderer == nullptr) return -1;
    // Corners far off the screen are pulled in to just outside it: the visible
    // part stays the same and the sizes cannot overflow.
    auto clamp = [](int v, int limit) { return v < -2 ? -2 : (v > limit + 2 ? limit + 2 : v); };
    const int ax = clamp(x1, GFX_SCREEN_W);
    const int bx = clamp(x2, GFX_SCREEN_W);
    const int ay = clamp(y1, GFX_SCREEN_H);
    const int by = clamp(y2, GFX_SCREEN_H);
    const SDL_Rect box{ax < bx ? ax : bx, ay < by ? ay : by, ax < bx ? bx - ax : ax - bx,
                       ay < by ? by - ay : ay - by};
    if (box.w == 0 || box.h == 0) return 0;

    const PlatDrawState& s = g_draw_state;
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    int alpha = 255;
    if (s.mode == GFX_BLEND_ALPHA) {
        blend = SDL_BLENDMODE_BLEND;
        alpha = s.param;
    } else if (s.mode == GFX_BLEND_ADD) {
        blend = SDL_BLENDMODE_ADD;
        alpha = s.param;
    }
    SDL_SetRenderDrawBlendMode(renderer, blend);
    SDL_SetRenderDrawColor(renderer, Uint8(plat_scale_channel(int((color >> 16) & 255), s.tint_r)),
                           Uint8(plat_scale_channel(int((color >> 8) & 255), s.tint_g)),
                           Uint8(plat_scale_channel(int(color & 255), s.tint_b)), Uint8(alpha));
    const int result =
        fill != 0 ? SDL_RenderFillRect(renderer, &box) : SDL_RenderDrawRect(renderer, &box);
    return result == 0 ? 0 : -1;
}

int gfx_set_blend_mode(int mode, int param) {
    if (mode != GFX_BLEND_NONE && mode != GFX_BLEND_ALPHA && mode != GFX_BLEND_ADD) return -1;
    g_draw_state.mode = mode;
    g_draw_state.param = clamp_byte(param);
    return 0;
}

int gfx_set_tint(int red, int green, int blue) {
    g_draw_state.tint_r = clamp_byte(red);
    g_draw_state.tint_g = clamp_byte(green);
    g_draw_state.tint_b = clamp_byte(blue);
    return 0;
}

unsigned gfx_make_color(int red, int green, int blue) {
    return 0xFF000000u | (unsigned(red & 255) << 16) | (unsigned(green & 255) << 8) |
           unsigned(blue & 255);
}
