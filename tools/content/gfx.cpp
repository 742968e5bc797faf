/*
 * Implements the drawing primitives of Image, ordered dithering, PNG output through libpng, text
 * rendering through SDL_ttf with faces found by fontconfig, and a 3 x 5 pixel font. Nearly every
 * shape routine ends in blend, so clipping to the canvas and source-over alpha happen in one
 * place. text_init has to succeed before text_mask returns anything but an empty image. Fonts are
 * opened lazily into a cache shared under a mutex, and text_quit closes them.
 */
#include "gfx.h"

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

namespace gf {

// Rounds to the nearest integer and clamps, so 254.6 gives 255 and -3 gives 0.
static int clamp255(double v) { return v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5); }

Rgba mix(Rgba a, Rgba b, double t) {
    // Each channel is interpolated separately; a t outside 0..1 extrapolates and is then clamped.
    // Example: channels 0 and 200 at t 0.25 give 50.
    return Rgba(clamp255(a.r + (b.r - a.r) * t), clamp255(a.g + (b.g - a.g) * t),
                clamp255(a.b + (b.b - a.b) * t), clamp255(a.a + (b.a - a.a) * t));
}
// An f above 1 brightens, with each channel stopping at 255.
Rgba shade(Rgba c, double f) { return Rgba(clamp255(c.r * f), clamp255(c.g * f), clamp255(c.b * f), c.a); }
Rgba with_alpha(Rgba c, int a) { return Rgba(c.r, c.g, c.b, a); }

void Image::blend(int x, int y, Rgba c) {
    if (!inside(x, y) || c.a == 0) return;
    Rgba& d = at(x, y);
    // An opaque source, or an empty destination, simply replaces the pixel, which skips the
    // division below.
    if (c.a == 255 || d.a == 0) {
        d = c;
        return;
    }
    // Source-over with straight (not premultiplied) colour: the output alpha is sa + da(1 - sa),
    // and colour is weighted by each side's share and divided by it. Example: a = 128 over an
    // opaque pixel gives oa 1 and colour 0.502 s + 0.498 d. oa cannot be 0 here because sa > 0.
    double sa = c.a / 255.0, da = d.a / 255.0;
    double oa = sa + da * (1 - sa);
    auto ch = [&](int s, int dd) { return clamp255((s * sa + dd * da * (1 - sa)) / oa); };
    d = Rgba(ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), clamp255(oa * 255));
}

void Image::add(int x, int y, Rgba c) {
    if (!inside(x, y)) return;
    Rgba& d = at(x, y);
    // The destination alpha is ignored and kept; a channel of 200 plus 100 at full alpha clamps to
    // 255.
    double k = c.a / 255.0;
    d = Rgba(clamp255(d.r + c.r * k), clamp255(d.g + c.g * k), clamp255(d.b + c.b * k), d.a);
}

void Image::rect(int x, int y, int rw, int rh, Rgba c) {
    // The loop bounds are clipped to the canvas, so a huge rectangle costs only its visible part,
    // and a size of zero or less draws nothing.
    for (int j = std::max(0, y); j < std::min(h, y + rh); ++j)
        for (int i = std::max(0, x); i < std::min(w, x + rw); ++i) blend(i, j, c);
}

void Image::frame(int x, int y, int rw, int rh, Rgba c) {
    for (int i = x; i < x + rw; ++i) {
        blend(i, y, c);
        if (rh > 1) blend(i, y + rh - 1, c);
    }
    // The side loops leave out the corners, which the top and bottom rows have already drawn, so
    // no pixel is blended twice with a translucent colour.
    for (int j = y + 1; j < y + rh - 1; ++j) {
        blend(x, j, c);
        if (rw > 1) blend(x + rw - 1, j, c);
    }
}

void Image::line(int x0, int y0, int x1, int y1, Rgba c) {
    // Integer Bresenham for all octants; both endpoints are drawn, and points off the canvas are
    // dropped by blend.
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        blend(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

void Image::disc(double cx, double cy, double r, Rgba c) { ellipse(cx, cy, r, r, c); }

void Image::ellipse(double cx, double cy, double rx, double ry, Rgba c) {
    if (rx <= 0 || ry <= 0) return;
    int x0 = int(std::floor(cx - rx)), x1 = int(std::ceil(cx + rx));
    int y0 = int(std::floor(cy - ry)), y1 = int(std::ceil(cy + ry));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // A pixel is filled when its centre lies inside the ellipse.
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0) blend(x, y, c);
        }
}

void Image::ring(double cx, double cy, double r, double width, Rgba c) {
    int x0 = int(std::floor(cx - r - 1)), x1 = int(std::ceil(cx + r + 1));
    int y0 = int(std::floor(cy - r - 1)), y1 = int(std::ceil(cy + r + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Only pixels whose centre distance lies in (r - width, r] are filled; the bounding
            // box is padded by one pixel.
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d <= r && d > r - width) blend(x, y, c);
        }
}

void Image::poly(const std::vector<std::pair<double, double>>& pts, Rgba c) {
    if (pts.size() < 3) return;
    double miny = 1e9, maxy = -1e9;
    for (auto& p : pts) { miny = std::min(miny, p.second); maxy = std::max(maxy, p.second); }
    for (int y = int(std::floor(miny)); y <= int(std::ceil(maxy)); ++y) {
        // Scanlines sample at pixel centres.
        double sy = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < pts.size(); ++i) {
            auto a = pts[i], b = pts[(i + 1) % pts.size()];
            // Edges are half-open in y, so a vertex shared by two edges counts once and horizontal
            // edges never cross.
            if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy))
                xs.push_back(a.first + (sy - a.second) / (b.second - a.second) * (b.first - a.first));
        }
        // Sorted crossings are filled pair by pair (even-odd rule). A pixel is filled when its
        // centre x + 0.5 lies between the two crossings.
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = int(std::ceil(xs[i] - 0.5)); x <= int(std::floor(xs[i + 1] - 0.5)); ++x)
                blend(x, y, c);
    }
}

void Image::blit(const Image& src, int x, int y) {
    for (int j = 0; j < src.h; ++j)
        for (int i = 0; i < src.w; ++i) blend(x + i, y + j, src.px[size_t(j) * src.w + i]);
}

void Image::blit_add(const Image& src, int x, int y, double k) {
    for (int j = 0; j < src.h; ++j)
        for (int i = 0; i < src.w; ++i) {
            Rgba s = src.px[size_t(j) * src.w + i];
            // k scales the source alpha, and with it the strength of the light added.
            add(x + i, y + j, Rgba(s.r, s.g, s.b, clamp255(s.a * k)));
        }
}

void Image::outline(Rgba c, bool diagonal) {
    // Reads come from the copy, so outline pixels set in this pass do not grow the shape further.
    // A pixel under alpha 128 takes c when a 4-neighbour (or 8-neighbour with diagonal) has alpha
    // of at least 128; get returns clear outside the canvas.
    Image copy = *this;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (copy.get(x, y).a >= 128) continue;
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; ++dy)
                for (int dx = -1; dx <= 1 && !edge; ++dx) {
                    if (!diagonal && dx != 0 && dy != 0) continue;
                    if (copy.get(x + dx, y + dy).a >= 128) edge = true;
                }
            if (edge) set(x, y, c);
        }
}

Image Image::scaled(int k) const {
    Image out(w * k, h * k);
    // k must be positive; each source pixel becomes a k x k block.
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) out.at(x, y) = px[size_t(y / k) * w + x / k];
    return out;
}

Image Image::resized_box(int nw, int nh) const {
    Image out(nw, nh);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            // Each output pixel covers the source span [x w / nw, (x + 1) w / nw), and partly
            // covered source pixels count by their overlap area. Example: width 4 to 2 gives
            // output 0 the source columns 0 and 1 with weight 1 each.
            double fx0 = double(x) * w / nw, fx1 = double(x + 1) * w / nw;
            double fy0 = double(y) * h / nh, fy1 = double(y + 1) * h / nh;
            double r = 0, g = 0, b = 0, a = 0, tot = 0;
            for (int sy = int(fy0); sy < int(std::ceil(fy1)) && sy < h; ++sy)
                for (int sx = int(fx0); sx < int(std::ceil(fx1)) && sx < w; ++sx) {
                    double wx = std::min(fx1, sx + 1.0) - std::max(fx0, double(sx));
                    double wy = std::min(fy1, sy + 1.0) - std::max(fy0, double(sy));
                    double wt = wx * wy;
                    Rgba p = px[size_t(sy) * w + sx];
                    double pa = p.a / 255.0;
                    // Colour is weighted by alpha as well as area, so transparent neighbours do
                    // not darken edges; alpha is covered alpha divided by total area.
                    r += p.r * pa * wt; g += p.g * pa * wt; b += p.b * pa * wt;
                    a += pa * wt; tot += wt;
                }
            // Output pixels whose source area is fully transparent stay clear.
            if (a > 0)
                out.at(x, y) = Rgba(clamp255(r / a), clamp255(g / a), clamp255(b / a), clamp255(255 * a / tot));
        }
    return out;
}

Image Image::flipped_h() const {
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.at(x, y) = px[size_t(y) * w + (w - 1 - x)];
    return out;
}

Image Image::sub(int x, int y, int sw, int sh) const {
    Image out(sw, sh);
    for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sw; ++i) out.at(i, j) = get(x + i, y + j);
    return out;
}

void Image::multiply(double f) {
    for (auto& p : px) p = shade(p, f);
}

static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// t 0 never picks the second colour, t 1 always does (16 > 15.5), and t 0.5 picks it in the 8 of
// 16 cells whose matrix value is under 8.
bool dither(int x, int y, double t) { return t * 16.0 > kBayer[y & 3][x & 3] + 0.5; }

void dither_gradient(Image& img, int y0, int y1, const std::vector<Rgba>& ramp) {
    int n = int(ramp.size());
    for (int y = y0; y < y1; ++y) {
        // Rows y0..y1-1 map linearly onto 0..n-1 along the ramp, which needs at least two colours.
        // Example: 3 colours over 5 rows gives t 0, 0.5, 1, 1.5, 2.
        double t = (y1 - y0 > 1) ? double(y - y0) / (y1 - y0 - 1) * (n - 1) : 0;
        // i is capped at n - 2 so that the last row has f 1 and comes out entirely ramp[n - 1].
        int i = std::min(n - 2, int(t));
        double f = t - i;
        for (int x = 0; x < img.w; ++x) img.set(x, y, dither(x, y, f) ? ramp[i + 1] : ramp[i]);
    }
}

// Only plain values live in the frame that libpng's longjmp may cross.
static bool write_png_rows(FILE* f, png_bytep* rows, int w, int h) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // libpng jumps back into this setjmp on an error, which frees both structs and reports
    // failure.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_png(const std::string& path, const Image& img) {
    std::filesystem::path p = std::filesystem::u8path(path);
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    // Each row pointer aims straight into the image's pixels, since an Rgba is laid out as four
    // bytes r, g, b, a, as PNG_COLOR_TYPE_RGBA expects.
    std::vector<png_bytep> rows(size_t(img.h));
    for (int y = 0; y < img.h; ++y)
        rows[size_t(y)] = reinterpret_cast<png_bytep>(const_cast<Rgba*>(&img.px[size_t(y) * img.w]));
    FILE* f = std::fopen(p.c_str(), "wb");
    if (!f) return false;
    bool ok = write_png_rows(f, rows.data(), img.w, img.h);
    // Success needs both the write and the close to succeed; a folder that could not be created
    // shows up as a failed fopen.
    return (std::fclose(f) == 0) && ok;
}

// ---- text ------------------------------------------------------------------------------

static std::string g_font_path, g_font_path_p;
// Keyed by (pixel size, proportional flag); filled by text_mask and closed by text_quit.
static std::map<std::pair<int, int>, TTF_Font*> g_fonts;
static std::mutex g_text_mutex;

static std::string font_file(FcConfig* cfg, const char* name) {
    std::string path;
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(name));
    if (!pat) return path;
    // The configuration and default substitutions fill in the pattern before FcFontMatch picks the
    // closest installed face; the result is its file path, or empty.
    FcConfigSubstitute(cfg, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res;
    FcPattern* font = FcFontMatch(cfg, pat, &res);
    if (font) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<char*>(file);
        FcPatternDestroy(font);
    }
    FcPatternDestroy(pat);
    return path;
}

bool text_init() {
    if (TTF_Init() != 0) return false;
    FcConfig* cfg = FcInitLoadConfigAndFonts();
    if (!cfg) return false;
    // Without ":lang=ja" fontconfig may answer with a face that has no Japanese.
    g_font_path = font_file(cfg, "IPAGothic:lang=ja");
    g_font_path_p = font_file(cfg, "IPAPGothic:lang=ja");
    // Without a proportional face, proportional text falls back to the fixed-width one.
    if (g_font_path_p.empty()) g_font_path_p = g_font_path;
    FcConfigDestroy(cfg);
    // SDL_ttf stays initialised on this path, and text_mask then returns empty images because the
    // path is empty.
    if (g_font_path.empty()) {
        std::fprintf(stderr, "gf_content: no Japanese font found; logos get no lettering\n");
        return false;
    }
    return true;
}

void text_quit() {
    for (auto& [k, f] : g_fonts) TTF_CloseFont(f);
    g_fonts.clear();
    if (TTF_WasInit()) TTF_Quit();
}

Image text_mask(const std::string& utf8, int size, bool aa, bool bold, bool proportional) {
    // The mutex guards both the font cache and the SDL_ttf calls.
    std::lock_guard<std::mutex> lock(g_text_mutex);
    if (g_font_path.empty()) return Image();
    auto key = std::make_pair(size, proportional ? 1 : 0);
    TTF_Font* font = g_fonts[key];
    if (!font) {
        font = TTF_OpenFont((proportional ? g_font_path_p : g_font_path).c_str(), size);
        if (!font) return Image();
        TTF_SetFontHinting(font, TTF_HINTING_MONO);
        g_fonts[key] = font;
    }
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* s = aa ? TTF_RenderUTF8_Blended(font, utf8.c_str(), white)
                        : TTF_RenderUTF8_Solid(font, utf8.c_str(), white);
    if (!s) return Image();
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!conv) return Image();
    Image out(conv->w, conv->h);
    SDL_LockSurface(conv);
    for (int y = 0; y < conv->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(conv->pixels) + size_t(y) * conv->pitch;
        // Only the alpha of the rendered text is kept; the colour is forced to white, which makes
        // a mask.
        for (int x = 0; x < conv->w; ++x) out.at(x, y) = Rgba(255, 255, 255, row[x * 4 + 3]);
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    // Trim empty columns and rows.
    int x0 = out.w, x1 = -1, y0 = out.h, y1 = -1;
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            if (out.get(x, y).a) { x0 = std::min(x0, x); x1 = std::max(x1, x); y0 = std::min(y0, y); y1 = std::max(y1, y); }
    if (x1 < 0) return Image();
    // The width takes one column past the rightmost inked pixel, which gives the bold shift room;
    // text with no inked pixel gives an empty image.
    Image trimmed = out.sub(x0, y0, x1 - x0 + 2, y1 - y0 + 1);
    if (bold) {  // every stroke a pixel wider
        Image thick = trimmed;
        for (int y = 0; y < trimmed.h; ++y)
            for (int x = 1; x < trimmed.w; ++x)
                if (trimmed.get(x - 1, y).a > thick.get(x, y).a) thick.at(x, y) = trimmed.get(x - 1, y);
        return thick;
    }
    return trimmed;
}

// ---- tiny pixel font -------------------------------------------------------------------

static const char* tiny_glyph(char ch) {
    // Each glyph is 15 characters: five rows of three, '1' for a filled cell; characters not
    // listed draw blank.
    switch (ch) {
        case '0': return "111101101101111";
        case '1': return "010110010010111";
        case '2': return "111001111100111";
        case '3': return "111001111001111";
        case '4': return "101101111001001";
        case '5': return "111100111001111";
        case '6': return "111100111101111";
        case '7': return "111001010010010";
        case '8': return "111101111101111";
        case '9': return "111101111001111";
        case 'P': return "110101110100100";
        case 'U': return "101101101101111";
        case 'S': return "011100010001110";
        case 'B': return "110101110101110";
        case 'K': return "101101110101101";
        case 'A': return "010101111101101";
        case 'C': return "011100100100011";
        case 'E': return "111100110100111";
        case 'G': return "011100101101011";
        case 'T': return "111010010010010";
        case '-': return "000000111000000";
        case '+': return "000010111010000";
        case '!': return "010010010000010";
        default: return "000000000000000";
    }
}

// Each glyph takes 3 columns plus a 1-column gap, with the last gap dropped: "12" at scale 2 is (8
// - 1) x 2 = 14.
int tiny_width(const std::string& s, int scale) { return s.empty() ? 0 : (int(s.size()) * 4 - 1) * scale; }

void tiny_text(Image& img, int x, int y, const std::string& s, Rgba c, int scale) {
    for (size_t i = 0; i < s.size(); ++i) {
        const char* g = tiny_glyph(s[i]);
        for (int gy = 0; gy < 5; ++gy)
            for (int gx = 0; gx < 3; ++gx)
                if (g[gy * 3 + gx] == '1')
                    img.rect(x + (int(i) * 4 + gx) * scale, y + gy * scale, scale, scale, c);
    }
}

}  // namespace gf
