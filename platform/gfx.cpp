// Images and the drawing operations: loading PNG files and sheets of cells,
// turned, scaled and quad-mapped copies, boxes, blend modes and the tint.
//
// Every image copy goes through SDL's renderer into the back buffer. An image is a
// cell of a sheet; a sheet holds the picture as a texture whose alpha is the file's
// own, or clear for black where the file has no alpha, plus a fully opaque texture
// made on the first draw without transparency. On the software renderer, turned and
// slanted quads, tinted large pictures, large pictures opaque but for a few rows and
// unturned scaled or flipped copies take exact shortcuts of our own (quad_raster.cpp,
// tinted_copy.cpp, opaque_bands.cpp, scaled_copy.cpp), and a large blended box over the
// same pixels as before is put back from its kept result (kept_blend.cpp). A picture
// drawn more than four times its size is drawn from a smooth copy of it (smooth_copy.cpp).
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/draw_state.h"
#include "platform/image.h"
#include "platform/internal.h"
#include "platform/kept_blend.h"
#include "platform/kit.h"
#include "platform/opaque_bands.h"
#include "platform/quad_raster.h"
#include "platform/scaled_copy.h"
#include "platform/smooth_copy.h"
#include "platform/soft_shortcut.h"
#include "platform/tinted_copy.h"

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
    // The smooth copies, made on the first draw many times the cell's size.
    mutable SDL_Texture* smooth_keyed = nullptr;
    mutable SDL_Texture* smooth_opaque = nullptr;
    // Their pixels, for our own scaled copy.
    mutable std::vector<uint32_t> smooth_keyed_argb;
    mutable std::vector<uint32_t> smooth_opaque_argb;
    // The cell's rows, opaque or not, found on the first draw at its own size.
    mutable std::vector<RowBand> bands;
    mutable bool bands_found = false;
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
// A turned or flipped picture drawn larger than this many pixels (about three screens)
// goes through the clipped path: SDL turns and flips a scaled copy at its whole size.
constexpr double GFX_ORDINARY_AREA = double(1 << 20);
// Quad corners further out than this go through the clipped path.
constexpr int GFX_ORDINARY_QUAD_COORD = 2048;
// Blended boxes this large (a quarter of the screen: the menus' panel) are kept with the
// screen they were drawn over.
constexpr int64_t GFX_KEPT_BLEND_MIN_AREA = int64_t(GFX_SCREEN_W) * GFX_SCREEN_H / 4;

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

void release_entry_textures(ImageEntry& entry) {
    for (SDL_Texture** tex :
         {&entry.quad_keyed, &entry.quad_opaque, &entry.smooth_keyed, &entry.smooth_opaque}) {
        if (*tex != nullptr) SDL_DestroyTexture(*tex);
        *tex = nullptr;
    }
    entry.smooth_keyed_argb = {};
    entry.smooth_opaque_argb = {};
    entry.bands = {};
    entry.bands_found = false;
}

// The entry's cell as the software shortcuts read it, from its sheet's keyed pixels.
CellPixels cell_pixels(const ImageEntry& entry) {
    const Sheet& sheet = g_sheets[size_t(entry.sheet)];
    const size_t first = size_t(entry.src.y) * size_t(sheet.width) + size_t(entry.src.x);
    return CellPixels{sheet.argb.data() + first, sheet.width, entry.src.w, entry.src.h};
}

// The cell's smooth copy, drawn whole in place of the cell.
SDL_Texture* smooth_texture_for(const ImageEntry& entry, int trans) {
    SDL_Texture*& tex = trans != 0 ? entry.smooth_keyed : entry.smooth_opaque;
    if (tex != nullptr) return tex;
    const int factor = smooth_copy_factor(entry.src.w, entry.src.h);
    std::vector<uint32_t>& pixels = trans != 0 ? entry.smooth_keyed_argb : entry.smooth_opaque_argb;
    pixels = smooth_copy_pixels(cell_pixels(entry), factor, trans == 0);
    tex = make_texture(plat_renderer(), pixels.data(), entry.src.w * factor, entry.src.h * factor);
    return tex;
}

// The smooth copy's pixels, once smooth_texture_for has made it.
CellPixels smooth_pixels(const ImageEntry& entry, int trans) {
    const int factor = smooth_copy_factor(entry.src.w, entry.src.h);
    const std::vector<uint32_t>& pixels =
        trans != 0 ? entry.smooth_keyed_argb : entry.smooth_opaque_argb;
    return CellPixels{pixels.data(), entry.src.w * factor, entry.src.w * factor,
                      entry.src.h * factor};
}

// The pixels our own scaled copy draws the entry from, and what names them.
ScaledCopySource copy_source(const ImageEntry& entry, bool smooth, int trans) {
    return ScaledCopySource{smooth ? smooth_pixels(entry, trans) : cell_pixels(entry),
                            int(&entry - g_images.data()), smooth, trans != 0};
}

// The blend mode and modulation a copy of a texture takes under the current drawing state;
// `opaque` when the texture is opaque everywhere.
ScaledCopyMode copy_mode(int r, int g, int b, bool opaque) {
    const PlatDrawState& s = g_draw_state;
    ScaledCopyMode mode{SDL_BLENDMODE_BLEND, 255, plat_scale_channel(r, s.tint_r),
                        plat_scale_channel(g, s.tint_g), plat_scale_channel(b, s.tint_b)};
    if (s.mode == GFX_BLEND_ALPHA) mode.alpha = s.param;
    // Blending an opaque picture at full strength is a copy, and SDL copies far faster.
    if (opaque && s.mode != GFX_BLEND_ADD && mode.alpha == 255) mode.blend = SDL_BLENDMODE_NONE;
    if (s.mode == GFX_BLEND_ADD) {
        mode.blend = SDL_BLENDMODE_ADD;
        mode.alpha = s.param;
    }
    return mode;
}

int round_edge(double v) {
    return int(std::floor(v + 0.5));
}

// A corner of a shape drawn through the clipped path: screen point and texture point.
struct ClipVertex {
    double x, y, u, v;
};

// Cuts a convex polygon of n corners (at most 3 + 4 after the screen's four sides) down
// to the screen, in place; returns the corners left.
int clip_to_screen(ClipVertex* poly, int n) {
    struct Side {
        int axis;  // 0: x, 1: y
        double limit;
        double sign;  // inside where sign * (coordinate - limit) >= 0
    };
    const Side sides[4] = {{0, 0.0, 1.0},
                           {0, double(GFX_SCREEN_W), -1.0},
                           {1, 0.0, 1.0},
                           {1, double(GFX_SCREEN_H), -1.0}};
    ClipVertex out[8];
    for (const Side& side : sides) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const ClipVertex& a = poly[i];
            const ClipVertex& b = poly[(i + 1) % n];
            const double da = side.sign * ((side.axis == 0 ? a.x : a.y) - side.limit);
            const double db = side.sign * ((side.axis == 0 ? b.x : b.y) - side.limit);
            if (da >= 0) out[m++] = a;
            if ((da >= 0) != (db >= 0)) {
                const double t = da / (da - db);
                out[m++] = ClipVertex{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t,
                                      a.u + (b.u - a.u) * t, a.v + (b.v - a.v) * t};
            }
        }
        n = m;
        for (int i = 0; i < n; ++i) poly[i] = out[i];
        if (n < 3) return 0;
    }
    return n;
}

// Draws the quad with corners q (in order, texture points in 0..1) as its two triangles
// cut to the screen: whatever the coordinates, SDL is given only points on the screen,
// and the cost follows the pixels covered.
int draw_quad_clipped(SDL_Texture* tex, const ClipVertex q[4]) {
    const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
    SDL_Vertex verts[2 * 7];
    int indices[2 * 5 * 3];
    int nv = 0;
    int ni = 0;
    const PlatDrawState& s = g_draw_state;
    const SDL_Color color{Uint8(s.tint_r), Uint8(s.tint_g), Uint8(s.tint_b),
                          Uint8(s.mode == GFX_BLEND_NONE ? 255 : s.param)};
    for (const auto& tri : triangles) {
        ClipVertex poly[8] = {q[tri[0]], q[tri[1]], q[tri[2]]};
        const int n = clip_to_screen(poly, 3);
        for (int i = 0; i < n; ++i) {
            // Inside the screen after the cut; the texture point may stray a rounding
            // error outside 0..1.
            const float u = float(std::clamp(poly[i].u, 0.0, 1.0));
            const float v = float(std::clamp(poly[i].v, 0.0, 1.0));
            verts[nv + i] =
                SDL_Vertex{SDL_FPoint{float(poly[i].x), float(poly[i].y)}, color, SDL_FPoint{u, v}};
        }
        for (int i = 1; i + 1 < n; ++i) {
            indices[ni++] = nv;
            indices[ni++] = nv + i;
            indices[ni++] = nv + i + 1;
        }
        nv += n;
    }
    if (ni == 0) return 0;
    plat_apply_draw_state(tex, 255, 255, 255);
    return SDL_RenderGeometry(plat_renderer(), tex, verts, nv, indices, ni) == 0 ? 0 : -1;
}

// A picture stretched over a box through our own scaled copy.
struct BoxCopy {
    SDL_Renderer* renderer;
    ScaledCopySource source;
    SDL_Rect dst;
    int flip;
    ScaledCopyMode mode;
};

bool draw_box_copy(void* context, int* result) {
    const BoxCopy& b = *static_cast<const BoxCopy*>(context);
    return draw_scaled_copy(b.renderer, b.source, b.dst, b.flip, b.mode, result);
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

    // Many times its size, the picture is drawn from its smooth copy, whole.
    const bool smooth =
        scale > GFX_SMOOTH_ABOVE_SCALE && smooth_copy_factor(entry.src.w, entry.src.h) > 1;
    const double pivot_dx = double(x) - dst.x;
    const double pivot_dy = double(y) - dst.y;
    const bool plain = degrees == 0.0 && flip == SDL_FLIP_NONE;
    if (!plain && (double(dst.w) * dst.h > GFX_ORDINARY_AREA ||
                   std::fabs(pivot_dx) > GFX_MAX_EDGE || std::fabs(pivot_dy) > GFX_MAX_EDGE)) {
        // The picture's corners turned about (x, y), and cut to the screen.
        ImageEntry& e = g_images[size_t(&entry - g_images.data())];
        SDL_Texture* tex = smooth ? smooth_texture_for(e, trans) : quad_texture_for(e, trans);
        if (tex == nullptr) return -1;
        const double rad = degrees * (GFX_PI / 180.0);
        const double c = std::cos(rad);
        const double sn = std::sin(rad);
        const double l = (flip & SDL_FLIP_HORIZONTAL) != 0 ? 1.0 : 0.0;
        const double t = (flip & SDL_FLIP_VERTICAL) != 0 ? 1.0 : 0.0;
        const double corner[4][4] = {{double(dst.x), double(dst.y), l, t},
                                     {double(dst.x) + dst.w, double(dst.y), 1 - l, t},
                                     {double(dst.x) + dst.w, double(dst.y) + dst.h, 1 - l, 1 - t},
                                     {double(dst.x), double(dst.y) + dst.h, l, 1 - t}};
        ClipVertex q[4];
        for (int k = 0; k < 4; ++k) {
            const double dx = corner[k][0] - x;
            const double dy = corner[k][1] - y;
            q[k] =
                ClipVertex{x + dx * c - dy * sn, y + dx * sn + dy * c, corner[k][2], corner[k][3]};
        }
        return draw_quad_clipped(tex, q);
    }
    SDL_Texture* tex = smooth ? smooth_texture_for(entry, trans) : texture_for(entry, trans);
    if (tex == nullptr) return -1;
    const SDL_Rect* src = smooth ? nullptr : &entry.src;
    SDL_Renderer* renderer = plat_renderer();
    const Sheet& sheet = g_sheets[size_t(entry.sheet)];
    const bool opaque = smooth ? trans == 0 || sheet.keyed == sheet.opaque : tex == sheet.opaque;
    const bool scaled = smooth || dst.w != entry.src.w || dst.h != entry.src.h;
    if (degrees == 0.0 && (scaled || !plain)) {
        // SDL blends every flipped copy, opaque or not.
        int drawn = 0;
        if (draw_scaled_copy(renderer, copy_source(entry, smooth, trans), dst, flip,
                             copy_mode(255, 255, 255, plain && opaque), &drawn)) {
            return drawn;
        }
    }
    if (plain) {
        if (!smooth && dst.w == entry.src.w && dst.h == entry.src.h) {
            const int handle = int(&entry - g_images.data()) + 1;
            int drawn = 0;
            if (draw_tinted_copy(renderer, handle, cell_pixels(entry), opaque, dst, &drawn)) {
                return drawn;
            }
        }
        const ScaledCopyMode mode = copy_mode(255, 255, 255, opaque);
        if (!smooth && !opaque && !scaled && mode.blend == SDL_BLENDMODE_BLEND &&
            mode.alpha == 255 && mode.r == 255 && mode.g == 255 && mode.b == 255 &&
            software_renderer(renderer)) {
            if (!entry.bands_found) {
                entry.bands = row_bands(cell_pixels(entry));
                entry.bands_found = true;
            }
            int drawn = 0;
            if (draw_in_bands(renderer, tex, entry.src, dst, entry.bands, &drawn)) return drawn;
        }
        plat_apply_draw_state(tex, 255, 255, 255, opaque);
        return SDL_RenderCopy(renderer, tex, src, &dst) == 0 ? 0 : -1;
    }
    plat_apply_draw_state(tex, 255, 255, 255);
    const SDL_Point center{int(pivot_dx), int(pivot_dy)};
    return SDL_RenderCopyEx(renderer, tex, src, &dst, degrees, &center, SDL_RendererFlip(flip)) == 0
               ? 0
               : -1;
}

}  // namespace

const PlatDrawState& plat_draw_state() {
    return g_draw_state;
}

void plat_apply_draw_state(SDL_Texture* texture, int r, int g, int b, bool opaque) {
    const ScaledCopyMode mode = copy_mode(r, g, b, opaque);
    SDL_SetTextureBlendMode(texture, SDL_BlendMode(mode.blend));
    SDL_SetTextureAlphaMod(texture, Uint8(mode.alpha));
    SDL_SetTextureColorMod(texture, Uint8(mode.r), Uint8(mode.g), Uint8(mode.b));
}

void gfx_shutdown() {
    for (Sheet& sheet : g_sheets) release_sheet(sheet);
    g_sheets.clear();
    // The entries stay, dead, so that handles of this run never name a later image.
    for (ImageEntry& entry : g_images) {
        release_entry_textures(entry);
        entry.alive = false;
    }
    g_draw_state = PlatDrawState{GFX_BLEND_NONE, 255, 255, 255, 255};
    quad_raster_shutdown();
    kept_blend_shutdown();
    scaled_copy_shutdown();
    tinted_copy_shutdown();
    forget_renderer_kind();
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
    release_entry_textures(entry);
    scaled_copy_forget(handle - 1);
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

    const int xs[4] = {x1, x2, x3, x4};
    const int ys[4] = {y1, y2, y3, y4};
    for (int k = 0; k < 4; ++k) {
        if (xs[k] >= -GFX_ORDINARY_QUAD_COORD && xs[k] <= GFX_ORDINARY_QUAD_COORD &&
            ys[k] >= -GFX_ORDINARY_QUAD_COORD && ys[k] <= GFX_ORDINARY_QUAD_COORD) {
            continue;
        }
        const double fx[4] = {double(x1), double(x2), double(x3), double(x4)};
        const double fy[4] = {double(y1), double(y2), double(y3), double(y4)};
        int drawn = 0;
        if (draw_far_quad_rasterized(renderer, handle, cell_pixels(entry), fx, fy, trans, &drawn)) {
            return drawn;
        }
        SDL_Texture* tex = quad_texture_for(entry, trans);
        if (tex == nullptr) return -1;
        const ClipVertex q[4] = {{double(x1), double(y1), 0.0, 0.0},
                                 {double(x2), double(y2), 1.0, 0.0},
                                 {double(x3), double(y3), 1.0, 1.0},
                                 {double(x4), double(y4), 0.0, 1.0}};
        return draw_quad_clipped(tex, q);
    }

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
        // SDL copies an unflipped box as an ordinary copy, blended as such.
        int drawn = 0;
        BoxCopy box{renderer, copy_source(entry, false, trans), dst, flip,
                    copy_mode(255, 255, 255, false)};
        const ScaledCopyMode& m = box.mode;
        const bool kept =
            m.blend != SDL_BLENDMODE_NONE && int64_t(dst.w) * dst.h >= GFX_KEPT_BLEND_MIN_AREA;
        const int64_t picture = int64_t(box.source.picture) * 2 + (box.source.keyed ? 1 : 0);
        const KeptBlendKey kept_key{picture, flip,  m.blend, m.alpha, m.r,  m.g,
                                    m.b,     dst.x, dst.y,   dst.w,   dst.h};
        if (kept ? draw_kept_blend(renderer, kept_key, &drawn, draw_box_copy, &box)
                 : draw_box_copy(&box, &drawn)) {
            return drawn;
        }
        plat_apply_draw_state(tex, 255, 255, 255);
        return SDL_RenderCopyEx(renderer, tex, &entry.src, &dst, 0.0, nullptr,
                                SDL_RendererFlip(flip)) == 0
                   ? 0
                   : -1;
    }

    int drawn = 0;
    if (draw_quad_rasterized(renderer, handle, cell_pixels(entry), xs, ys, trans, &drawn)) {
        return drawn;
    }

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
