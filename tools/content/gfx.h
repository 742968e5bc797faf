// Pictures for the content tool: an RGBA canvas with the few pixel-art primitives the
// pictures are drawn with, the shared palette, and PNG output.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace gf {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr Rgba() = default;
    constexpr Rgba(int r_, int g_, int b_, int a_ = 255)
        : r(uint8_t(r_)), g(uint8_t(g_)), b(uint8_t(b_)), a(uint8_t(a_)) {}
    bool operator==(const Rgba&) const = default;
};

constexpr Rgba hex(uint32_t v, int a = 255) {
    return Rgba(int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255), a);
}
constexpr Rgba kClear{0, 0, 0, 0};

// The shared palette (32 colours): every picture takes its colours from here, so that the
// characters, the stages and the menus look like one game.
namespace pal {
constexpr Rgba rust = hex(0xbe4a2f), orange_brown = hex(0xd77643), sand = hex(0xead4aa),
               tan = hex(0xe4a672), brown = hex(0xb86f50), dark_brown = hex(0x733e39),
               deep_brown = hex(0x3e2731), dark_red = hex(0xa22633), red = hex(0xe43b44),
               orange = hex(0xf77622), amber = hex(0xfeae34), yellow = hex(0xfee761),
               green = hex(0x63c74d), mid_green = hex(0x3e8948), dark_green = hex(0x265c42),
               deep_teal = hex(0x193c3e), navy_blue = hex(0x124e89), blue = hex(0x0099db),
               cyan = hex(0x2ce8f5), white = hex(0xffffff), light_grey = hex(0xc0cbdc),
               grey = hex(0x8b9bb4), slate = hex(0x5a6988), dark_slate = hex(0x3a4466),
               night = hex(0x262b44), ink = hex(0x181425), hot_pink = hex(0xff0044),
               plum = hex(0x68386c), magenta = hex(0xb55088), pink = hex(0xf6757a),
               skin = hex(0xe8b796), dark_skin = hex(0xc28569);
}  // namespace pal

Rgba mix(Rgba a, Rgba b, double t);   // t 0 gives a, 1 gives b (alpha mixed too)
Rgba shade(Rgba c, double f);         // multiply the colour channels by f (alpha kept)
Rgba with_alpha(Rgba c, int a);

struct Image {
    int w = 0, h = 0;
    std::vector<Rgba> px;

    Image() = default;
    Image(int w_, int h_, Rgba fill = kClear) : w(w_), h(h_), px(size_t(w_) * h_, fill) {}

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    Rgba get(int x, int y) const { return inside(x, y) ? px[size_t(y) * w + x] : kClear; }
    Rgba& at(int x, int y) { return px[size_t(y) * w + x]; }
    void set(int x, int y, Rgba c) {
        if (inside(x, y)) px[size_t(y) * w + x] = c;
    }
    // Source-over blending of c onto the pixel.
    void blend(int x, int y, Rgba c);
    // Additive light: adds c x (c.a / 255) to the colour, keeps the alpha.
    void add(int x, int y, Rgba c);

    void fill(Rgba c) { std::fill(px.begin(), px.end(), c); }
    void rect(int x, int y, int w, int h, Rgba c);         // filled, blended
    void frame(int x, int y, int w, int h, Rgba c);        // one-pixel outline
    void line(int x0, int y0, int x1, int y1, Rgba c);     // Bresenham, blended
    void disc(double cx, double cy, double r, Rgba c);     // filled circle, blended
    void ellipse(double cx, double cy, double rx, double ry, Rgba c);
    void ring(double cx, double cy, double r, double width, Rgba c);
    void poly(const std::vector<std::pair<double, double>>& pts, Rgba c);  // filled
    void blit(const Image& src, int x, int y);               // source over
    void blit_add(const Image& src, int x, int y, double k = 1.0);  // additive
    // Draws a dark outline around every opaque shape (pixel-art style).
    void outline(Rgba c, bool diagonal = false);
    Image scaled(int k) const;                 // nearest neighbour, k times
    Image resized_box(int nw, int nh) const;   // area average (for miniatures)
    Image flipped_h() const;
    Image sub(int x, int y, int w, int h) const;
    void multiply(double f);                   // darkens the colours
};

// Ordered dithering: true when a pixel at (x, y) with the fraction t (0..1) of the second
// colour should take the second colour. The 4 x 4 Bayer matrix.
bool dither(int x, int y, double t);
// Vertical gradient over a palette ramp with ordered dithering (the pixel-art sky).
void dither_gradient(Image& img, int y0, int y1, const std::vector<Rgba>& ramp);

// A small deterministic random generator (the content must be the same every run).
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
    uint32_t next() {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(s >> 33);
    }
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); }  // inclusive
    double uni() { return (next() & 0xFFFFFF) / double(0x1000000); }
    double uni(double lo, double hi) { return lo + (hi - lo) * uni(); }
    bool chance(double p) { return uni() < p; }
};

// Writes an RGBA PNG (creating the folders). Returns false on failure.
bool write_png(const std::string& path, const Image& img);

// Text (SDL_ttf with the IPA Gothic face found through fontconfig).
bool text_init();
void text_quit();
// Renders UTF-8 text as an alpha mask (white, alpha = coverage). Size in pixels.
// aa false gives crisp pixel edges; bold thickens every stroke by a pixel; proportional
// takes the proportional face (IPA P Gothic) for Latin lettering. Returns an empty image
// when no font is available.
Image text_mask(const std::string& utf8, int size, bool aa, bool bold = false, bool proportional = false);

// A tiny 3 x 5 pixel font for digits and a few capitals (tags, cards).
void tiny_text(Image& img, int x, int y, const std::string& s, Rgba c, int scale = 1);
int tiny_width(const std::string& s, int scale = 1);

}  // namespace gf
