// The drawing rules the game relies on, each shown on a tiny image in the back
// buffer: placement, scaling and turning, the pivot and quad forms, boxes, the
// blend modes and tint, transparency and bad handles.
#include <climits>
#include <cmath>
#include <cstdlib>

#include "pixel_test_util.h"

namespace {

using pixel_test::blue;
using pixel_test::green;
using pixel_test::red;

constexpr uint32_t RED = 0xFFFF0000u;
constexpr uint32_t GREEN = 0xFF00FF00u;
constexpr uint32_t BLUE = 0xFF0000FFu;
constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr double PI = 3.14159265358979323846;

struct Box {
    int x, y, w, h;
    bool operator==(const Box&) const = default;
};

void PrintTo(const Box& b, std::ostream* os) {
    *os << "{" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << "}";
}

class GfxDraw : public pixel_test::ScreenTest {
   protected:
    // [red green; blue white]: shows where each corner of the picture went.
    int quarters() { return load(pixel_test::rgba_png(2, 2, {RED, GREEN, BLUE, WHITE})); }

    // Bounding box of every pixel that is not black.
    Box lit_box() {
        grab();
        int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
        for (int y = 0; y < GFX_SCREEN_H; ++y) {
            for (int x = 0; x < GFX_SCREEN_W; ++x) {
                if (at(x, y) == 0) continue;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
        if (x1 < x0) return Box{0, 0, 0, 0};
        return Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
    }
    int lit_count() {
        grab();
        int n = 0;
        for (uint32_t p : pixels_) n += pixel_test::rgb(p) != 0;
        return n;
    }
    // Expects every pixel of the box [x0, x1) x [y0, y1) to be `color` (0xRRGGBB).
    void expect_area(int x0, int y0, int x1, int y1, uint32_t color) {
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                ASSERT_EQ(at(x, y), color & 0xFFFFFFu) << "at " << x << "," << y;
            }
        }
    }
    void expect_near(uint32_t got, int r, int g, int b, int tolerance = 2) {
        EXPECT_NEAR(red(got), r, tolerance);
        EXPECT_NEAR(green(got), g, tolerance);
        EXPECT_NEAR(blue(got), b, tolerance);
    }
};

TEST_F(GfxDraw, CentrePlacementPutsTheOddPixelRightAndBelow) {
    struct Case {
        int w, h, x, y;
        Box expected;
    };
    const Case cases[] = {
        {4, 4, 100, 100, {98, 98, 4, 4}}, {3, 3, 100, 100, {99, 99, 3, 3}},
        {5, 2, 50, 60, {48, 59, 5, 2}},   {1, 1, 7, 9, {7, 9, 1, 1}},
        {2, 3, 0, 0, {0, 0, 1, 2}},  // clipped by the screen's top-left corner
    };
    for (const Case& c : cases) {
        gfx_clear_screen();
        const int image = load(pixel_test::solid_png(c.w, c.h, WHITE));
        ASSERT_GT(image, 0);
        ASSERT_EQ(gfx_draw_image_rotated(c.x, c.y, 1.0, 0.0, image, 1, 0), 0);
        EXPECT_EQ(lit_box(), c.expected) << c.w << "x" << c.h;
    }
}

TEST_F(GfxDraw, ScaleGrowsAboutTheCentreAndTheAngleTurnsClockwise) {
    const int image = quarters();
    gfx_draw_image_rotated(100, 100, 3.0, 0.0, image, 1, 0);
    EXPECT_EQ(lit_box(), (Box{97, 97, 6, 6}));
    expect_area(97, 97, 100, 100, RED);
    expect_area(100, 97, 103, 100, GREEN);
    expect_area(97, 100, 100, 103, BLUE);
    expect_area(100, 100, 103, 103, WHITE);

    // A quarter turn clockwise takes the right side down: red top-right, green
    // bottom-right, white bottom-left, blue top-left.
    gfx_clear_screen();
    gfx_draw_image_rotated(100, 100, 3.0, PI / 2, image, 1, 0);
    EXPECT_EQ(lit_box(), (Box{97, 97, 6, 6}));
    expect_area(100, 97, 103, 100, RED);
    expect_area(100, 100, 103, 103, GREEN);
    expect_area(97, 100, 100, 103, WHITE);
    expect_area(97, 97, 100, 100, BLUE);

    // A small turn keeps the picture round its centre.
    gfx_clear_screen();
    const int bar = load(pixel_test::solid_png(20, 2, WHITE), "bar.png");
    gfx_draw_image_rotated(300, 200, 1.0, PI / 6, bar, 1, 0);
    const Box turned = lit_box();
    EXPECT_NEAR(turned.x + turned.w / 2.0, 300, 1.5);
    EXPECT_NEAR(turned.y + turned.h / 2.0, 200, 1.5);
    EXPECT_GE(turned.h, 10);                     // sin 30 degrees of 20 pixels
    EXPECT_EQ(at(300 + 7, 200 + 4), 0xFFFFFFu);  // down the right arm
    EXPECT_EQ(at(300 + 7, 200 - 4), 0u);
}

TEST_F(GfxDraw, ScaleZeroDrawsNothingAndANegativeScaleTurnsHalfway) {
    const int image = quarters();
    EXPECT_EQ(gfx_draw_image_rotated(100, 100, 0.0, 0.0, image, 1, 0), 0);
    EXPECT_EQ(gfx_draw_image_rotated(100, 100, -0.0, 1.0, image, 1, 0), 0);
    EXPECT_EQ(lit_count(), 0);

    gfx_draw_image_rotated(100, 100, -3.0, 0.0, image, 1, 0);
    EXPECT_EQ(lit_box(), (Box{97, 97, 6, 6}));
    expect_area(97, 97, 100, 100, WHITE);
    expect_area(100, 97, 103, 100, BLUE);
    expect_area(97, 100, 100, 103, GREEN);
    expect_area(100, 100, 103, 103, RED);

    // An odd size keeps its place; only the picture turns.
    gfx_clear_screen();
    const int row = load(pixel_test::rgba_png(3, 1, {RED, GREEN, BLUE}), "row.png");
    gfx_draw_image_rotated(50, 50, -1.0, 0.0, row, 1, 0);
    EXPECT_EQ(lit_box(), (Box{49, 50, 3, 1}));
    EXPECT_EQ(at(49, 50), 0x0000FFu);
    EXPECT_EQ(at(51, 50), 0xFF0000u);

    // The renderer's half turn, 3.1415926, looks the same as the negative scale.
    gfx_clear_screen();
    gfx_draw_image_rotated(100, 100, 3.0, 3.1415926, image, 1, 0);
    EXPECT_EQ(lit_box(), (Box{97, 97, 6, 6}));
    expect_area(97, 97, 100, 100, WHITE);
    expect_area(100, 100, 103, 103, RED);
}

TEST_F(GfxDraw, PivotFormPlacesTheImagePointAndTurnsAboutIt) {
    const int image = quarters();
    gfx_draw_image_rotated_pivot(50, 50, 0, 0, 2.0, 0.0, image, 1, 0);
    EXPECT_EQ(lit_box(), (Box{50, 50, 4, 4}));
    expect_area(50, 50, 52, 52, RED);

    gfx_clear_screen();
    gfx_draw_image_rotated_pivot(50, 50, 2, 2, 2.0, 0.0, image, 1, 0);
    EXPECT_EQ(lit_box(), (Box{46, 46, 4, 4}));

    // A quarter turn about the top-left corner swings the picture left of it.
    gfx_clear_screen();
    gfx_draw_image_rotated_pivot(50, 50, 0, 0, 2.0, PI / 2, image, 1, 0);
    EXPECT_EQ(lit_box(), (Box{46, 50, 4, 4}));
    expect_area(48, 50, 50, 52, RED);
    expect_area(48, 52, 50, 54, GREEN);
    expect_area(46, 50, 48, 52, BLUE);
    expect_area(46, 52, 48, 54, WHITE);

    // The game's bubbles: pivot (16, 20), scale 1.5, half a turn about the pivot.
    gfx_clear_screen();
    const int bubble = load(pixel_test::solid_png(32, 40, WHITE), "bubble.png");
    gfx_draw_image_rotated_pivot(200, 200, 16, 20, 1.5, 0.0, bubble, 1, 0);
    EXPECT_EQ(lit_box(), (Box{176, 170, 48, 60}));
    gfx_clear_screen();
    gfx_draw_image_rotated_pivot(200, 200, 16, 20, 1.5, 3.1415926, bubble, 1, 0);
    EXPECT_EQ(lit_box(), (Box{176, 170, 48, 60}));
}

TEST_F(GfxDraw, QuadMapsCornersInTheOrderTopLeftTopRightBottomRightBottomLeft) {
    const int image = quarters();
    gfx_draw_quad_image(10, 10, 40, 10, 40, 40, 10, 40, image, 1);
    EXPECT_EQ(lit_box(), (Box{10, 10, 30, 30}));
    expect_area(11, 11, 24, 24, RED);
    expect_area(26, 11, 39, 24, GREEN);
    expect_area(11, 26, 24, 39, BLUE);
    expect_area(26, 26, 39, 39, WHITE);

    // The picture's top-left corner given as the top-right one: a quarter turn.
    gfx_clear_screen();
    gfx_draw_quad_image(40, 10, 40, 40, 10, 40, 10, 10, image, 1);
    grab();
    expect_area(26, 11, 39, 24, RED);
    expect_area(26, 26, 39, 39, GREEN);
    expect_area(11, 11, 24, 24, BLUE);
    expect_area(11, 26, 24, 39, WHITE);

    // A diamond: each corner's colour sits at its own vertex.
    gfx_clear_screen();
    gfx_draw_quad_image(100, 60, 140, 100, 100, 140, 60, 100, image, 1);
    grab();
    EXPECT_EQ(at(100, 66), 0xFF0000u);
    EXPECT_EQ(at(134, 100), 0x00FF00u);
    EXPECT_EQ(at(100, 134), 0xFFFFFFu);
    EXPECT_EQ(at(66, 100), 0x0000FFu);
}

TEST_F(GfxDraw, QuadOfOnePixelWidthIsTheRainStreak) {
    const int white = load(pixel_test::solid_png(4, 4, WHITE));
    gfx_draw_quad_image(300, 150, 301, 150, 301, 200, 300, 200, white, 1);
    EXPECT_EQ(lit_box(), (Box{300, 150, 1, 50}));
    EXPECT_EQ(lit_count(), 50);
}

TEST_F(GfxDraw, FilledBoxRunsFromTheSmallerToTheLargerCornerExcluded) {
    struct Case {
        int x1, y1, x2, y2;
        Box expected;
    };
    const Case cases[] = {
        {10, 20, 13, 22, {10, 20, 3, 2}},
        {13, 22, 10, 20, {10, 20, 3, 2}},
        {13, 20, 10, 22, {10, 20, 3, 2}},
        {10, 22, 13, 20, {10, 20, 3, 2}},
        {10, 20, 10, 40, {0, 0, 0, 0}},
        {-50, -50, 2, 1, {0, 0, 2, 1}},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {0, 0, GFX_SCREEN_W, GFX_SCREEN_H}},
        {INT_MAX, 5, INT_MAX - 3, 9, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        gfx_clear_screen();
        EXPECT_EQ(gfx_draw_rect(c.x1, c.y1, c.x2, c.y2, gfx_make_color(255, 255, 255), 1), 0);
        EXPECT_EQ(lit_box(), c.expected) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

TEST_F(GfxDraw, FillZeroDrawsAOnePixelOutline) {
    gfx_draw_rect(15, 14, 10, 10, gfx_make_color(255, 255, 255), 0);
    EXPECT_EQ(lit_box(), (Box{10, 10, 5, 4}));
    EXPECT_EQ(lit_count(), 2 * 5 + 2 * 2);
    EXPECT_EQ(at(10, 10), 0xFFFFFFu);
    EXPECT_EQ(at(14, 13), 0xFFFFFFu);
    EXPECT_EQ(at(12, 12), 0u);
}

TEST_F(GfxDraw, BlendParameterAndTintAreClampedTo0To255) {
    const int image = load(pixel_test::solid_png(4, 4, WHITE));
    struct Case {
        int mode, param, r, g, b;
        uint32_t expected;
    };
    const Case cases[] = {
        {GFX_BLEND_ALPHA, 300, 255, 255, 255, 0xFFFFFF},
        {GFX_BLEND_ALPHA, -20, 255, 255, 255, 0x000000},
        {GFX_BLEND_ADD, 1000, 255, 255, 255, 0xFFFFFF},
        {GFX_BLEND_NONE, -5, 255, 255, 255, 0xFFFFFF},
        {GFX_BLEND_NONE, 0, 300, -5, 255, 0xFF00FF},
        {GFX_BLEND_NONE, 0, INT_MAX, INT_MIN, 0, 0xFF0000},
    };
    for (const Case& c : cases) {
        gfx_clear_screen();
        EXPECT_EQ(gfx_set_blend_mode(c.mode, c.param), 0);
        EXPECT_EQ(gfx_set_tint(c.r, c.g, c.b), 0);
        gfx_draw_image_rotated(20, 20, 1.0, 0.0, image, 1, 0);
        gfx_draw_rect(40, 40, 44, 44, gfx_make_color(255, 255, 255), 1);
        grab();
        EXPECT_EQ(at(20, 20), c.expected) << "mode " << c.mode << " param " << c.param;
        EXPECT_EQ(at(41, 41), c.expected) << "mode " << c.mode << " param " << c.param;
    }
    // A mode the kit does not know leaves the setting as it was.
    gfx_set_blend_mode(GFX_BLEND_ALPHA, 0);
    EXPECT_EQ(gfx_set_blend_mode(7, 255), -1);
    gfx_set_tint(255, 255, 255);
    gfx_clear_screen();
    gfx_draw_image_rotated(20, 20, 1.0, 0.0, image, 1, 0);
    EXPECT_EQ(lit_count(), 0);
}

TEST_F(GfxDraw, AlphaAndAdditiveFollowTheirFormulas) {
    const int dst_r = 200, dst_g = 100, dst_b = 40;
    const int src_r = 40, src_g = 220, src_b = 120;
    const int opaque =
        load(pixel_test::solid_png(4, 4, 0xFF000000u | (src_r << 16) | (src_g << 8) | src_b),
             "opaque.png");
    const int half =
        load(pixel_test::solid_png(4, 4, 0x80000000u | (src_r << 16) | (src_g << 8) | src_b),
             "half.png");
    struct Case {
        int mode, param, image;  // image 0: a filled box of the source colour
        double a;
    };
    const Case cases[] = {
        {GFX_BLEND_ALPHA, 255, opaque, 1.0},
        {GFX_BLEND_ALPHA, 128, opaque, 128 / 255.0},
        {GFX_BLEND_ALPHA, 64, opaque, 64 / 255.0},
        {GFX_BLEND_ALPHA, 0, opaque, 0.0},
        {GFX_BLEND_ALPHA, 255, half, 128 / 255.0},
        {GFX_BLEND_ALPHA, 128, half, 128 * 128 / 65025.0},
        {GFX_BLEND_ALPHA, 100, 0, 100 / 255.0},
        {GFX_BLEND_ADD, 255, opaque, 1.0},
        {GFX_BLEND_ADD, 150, opaque, 150 / 255.0},
        {GFX_BLEND_ADD, 255, half, 128 / 255.0},
        {GFX_BLEND_ADD, 150, 0, 150 / 255.0},
        {GFX_BLEND_NONE, 0, opaque, 1.0},
        {GFX_BLEND_NONE, 0, half, 128 / 255.0},
    };
    for (const Case& c : cases) {
        gfx_set_blend_mode(GFX_BLEND_NONE, 0);
        fill_screen((dst_r << 16) | (dst_g << 8) | dst_b);
        gfx_set_blend_mode(c.mode, c.param);
        if (c.image != 0) {
            gfx_draw_image_rotated(100, 100, 1.0, 0.0, c.image, 1, 0);
        } else {
            gfx_draw_rect(98, 98, 102, 102, gfx_make_color(src_r, src_g, src_b), 1);
        }
        grab();
        auto expected = [&](int s, int d) {
            const double v = c.mode == GFX_BLEND_ADD ? d + s * c.a : s * c.a + d * (1 - c.a);
            return int(std::min(255.0, v));
        };
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " param " << c.param << " image " << c.image);
        expect_near(at(100, 100), expected(src_r, dst_r), expected(src_g, dst_g),
                    expected(src_b, dst_b));
        expect_near(at(90, 90), dst_r, dst_g, dst_b, 0);
    }
}

TEST_F(GfxDraw, TintMultipliesImagesBoxesAndQuads) {
    const int white = load(pixel_test::solid_png(4, 4, WHITE));
    const int gray = load(pixel_test::solid_png(4, 4, 0xFF808080u), "gray.png");
    gfx_set_tint(90, 255, 0);
    gfx_draw_image_rotated(20, 20, 1.0, 0.0, white, 1, 0);
    gfx_draw_image_rotated(40, 20, 1.0, 0.0, gray, 1, 0);
    gfx_draw_rect(60, 18, 64, 22, gfx_make_color(255, 255, 255), 1);
    gfx_draw_quad_image(80, 18, 84, 18, 84, 22, 80, 22, white, 1);
    gfx_draw_quad_image(100, 10, 110, 20, 100, 30, 90, 20, white, 1);
    grab();
    expect_near(at(20, 20), 90, 255, 0, 1);
    expect_near(at(40, 20), 45, 128, 0, 1);
    expect_near(at(61, 20), 90, 255, 0, 1);
    expect_near(at(81, 20), 90, 255, 0, 1);
    expect_near(at(100, 20), 90, 255, 0, 1);

    // The tint and blend parameter together on a quad (geometry takes both as
    // vertex colours).
    gfx_set_blend_mode(GFX_BLEND_ALPHA, 128);
    gfx_draw_quad_image(200, 10, 210, 20, 200, 30, 190, 20, white, 1);
    gfx_draw_quad_image(300, 10, 310, 10, 310, 20, 300, 20, white, 1);
    grab();
    expect_near(at(200, 20), 45, 128, 0);
    expect_near(at(305, 15), 45, 128, 0);
}

TEST_F(GfxDraw, TransparencyHoldsInEveryBlendModeAndOpaqueDrawingIgnoresIt) {
    // Left pixel clear (black without an alpha channel, alpha 0 with one).
    const int keyed = load(pixel_test::rgb_png(2, 1, {0x000000, 0xC83232}), "keyed.png");
    const int clear = load(pixel_test::rgba_png(2, 1, {0x00FFFFFFu, 0xFFC83232u}), "clear.png");
    const int dst = 0x5A5A5A;
    for (int mode : {GFX_BLEND_NONE, GFX_BLEND_ALPHA, GFX_BLEND_ADD}) {
        for (int image : {keyed, clear}) {
            gfx_set_blend_mode(GFX_BLEND_NONE, 0);
            fill_screen(dst);
            gfx_set_blend_mode(mode, 255);
            gfx_draw_image_rotated(101, 100, 1.0, 0.0, image, 1, 0);
            gfx_draw_image_rotated_pivot(101, 110, 1, 0, 1.0, 0.0, image, 1, 0);
            gfx_draw_quad_image(100, 120, 102, 120, 102, 121, 100, 121, image, 1);
            gfx_draw_image_rotated(101, 130, 1.0, 0.3, image, 1, 0);
            grab();
            SCOPED_TRACE(testing::Message() << "mode " << mode << " image " << image);
            for (int y : {100, 110, 120}) EXPECT_EQ(at(100, y), uint32_t(dst)) << "y " << y;
            EXPECT_NE(at(101, 100), uint32_t(dst));
        }
    }
    // Without transparency both are drawn whole: black stays black, and the clear
    // pixel shows its colour.
    gfx_set_blend_mode(GFX_BLEND_NONE, 0);
    fill_screen(dst);
    gfx_draw_image_rotated(101, 100, 1.0, 0.0, keyed, 0, 0);
    gfx_draw_image_rotated(101, 110, 1.0, 0.0, clear, 0, 0);
    gfx_draw_quad_image(100, 120, 102, 120, 102, 121, 100, 121, keyed, 0);
    gfx_set_blend_mode(GFX_BLEND_ALPHA, 128);
    gfx_draw_image_rotated(101, 130, 1.0, 0.0, clear, 0, 0);
    grab();
    EXPECT_EQ(at(100, 100), 0u);
    EXPECT_EQ(at(100, 110), 0xFFFFFFu);
    EXPECT_EQ(at(100, 120), 0u);
    expect_near(at(100, 130), (255 + 90) / 2, (255 + 90) / 2, (255 + 90) / 2);
    // The transparent draw still works after the opaque one.
    gfx_set_blend_mode(GFX_BLEND_NONE, 0);
    fill_screen(dst);
    gfx_draw_image_rotated(101, 100, 1.0, 0.0, keyed, 1, 0);
    grab();
    EXPECT_EQ(at(100, 100), uint32_t(dst));
}

TEST_F(GfxDraw, BadHandlesDrawNothingAndReturnMinusOne) {
    const int freed = quarters();
    const int kept = load(pixel_test::solid_png(2, 2, WHITE), "kept.png");
    ASSERT_GT(freed, 0);
    ASSERT_EQ(gfx_delete_image(freed), 0);
    for (int handle : {-1, 0, freed, kept + 1000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(gfx_draw_image_rotated(100, 100, 1.0, 0.0, handle, 1, 0), -1);
        EXPECT_EQ(gfx_draw_image_rotated_pivot(100, 100, 0, 0, 1.0, 0.0, handle, 1, 0), -1);
        EXPECT_EQ(gfx_draw_quad_image(0, 0, 10, 0, 10, 10, 0, 10, handle, 1), -1);
        EXPECT_EQ(gfx_delete_image(handle), -1);
    }
    EXPECT_EQ(lit_count(), 0);
    EXPECT_EQ(gfx_draw_image_rotated(100, 100, 1.0, 0.0, kept, 1, 0), 0);

    // Handles do not outlive the kit, nor come back as names of later images.
    sys_end();
    ASSERT_EQ(sys_init(), 0);
    EXPECT_EQ(gfx_draw_image_rotated(100, 100, 1.0, 0.0, kept, 1, 0), -1);
    const int later = load(pixel_test::solid_png(2, 2, WHITE), "later.png");
    EXPECT_GT(later, kept);
}

TEST_F(GfxDraw, StrangeNumbersDrawNothingOrClipWithoutHarm) {
    const int image = quarters();
    EXPECT_EQ(gfx_draw_image_rotated(100, 100, NAN, 0.0, image, 1, 0), 0);
    EXPECT_EQ(gfx_draw_image_rotated(100, 100, 1.0, INFINITY, image, 1, 0), 0);
    EXPECT_EQ(gfx_draw_image_rotated(100, 100, 1e300, 0.0, image, 1, 0), 0);
    EXPECT_EQ(gfx_draw_image_rotated(INT_MAX, INT_MIN, 5.0, 0.0, image, 1, 0), 0);
    EXPECT_EQ(gfx_draw_image_rotated_pivot(0, 0, INT_MAX, INT_MIN, 1.0, 0.0, image, 1, 0), 0);
    EXPECT_EQ(lit_count(), 0);
    // Hugely scaled, still drawn, covering the screen (smooth: the corners lean towards the
    // picture's red and white corners).
    EXPECT_EQ(gfx_draw_image_rotated(320, 240, 1000.0, 0.0, image, 1, 0), 0);
    grab();
    const uint32_t top_left = at(0, 0), bottom_right = at(639, 479);
    EXPECT_GT(pixel_test::red(top_left), 2 * pixel_test::green(top_left));
    EXPECT_GT(pixel_test::red(top_left), 2 * pixel_test::blue(top_left));
    for (int c : {pixel_test::red(bottom_right), pixel_test::green(bottom_right),
                  pixel_test::blue(bottom_right)}) {
        EXPECT_GT(c, 150);
    }
}

// Up to four times its size a picture is drawn pixel for pixel; further up it is drawn
// smooth, its colours running from one pixel's centre to the next. Red and blue side by
// side, drawn at (100, 100):
TEST_F(GfxDraw, PicturesDrawnManyTimesTheirSizeAreSmooth) {
    const int image = load(pixel_test::rgba_png(2, 1, {RED, BLUE}), "pair.png");
    struct Case {
        double scale;
        bool smooth;
    };
    for (const Case c : {Case{2.0, false}, Case{4.0, false}, Case{-4.0, false}, Case{8.0, true},
                         Case{12.0, true}, Case{-12.0, true}, Case{58.0, true}}) {
        SCOPED_TRACE(c.scale);
        gfx_clear_screen();
        gfx_draw_image_rotated(100, 100, c.scale, 0.0, image, 1, 0);
        grab();
        const int half = int(std::fabs(c.scale));  // half the drawn width
        const uint32_t left = c.scale > 0 ? 0xFF0000u : 0x0000FFu;
        const uint32_t right = c.scale > 0 ? 0x0000FFu : 0xFF0000u;
        // The ends keep the pixels' own colours, and the size is the same either way.
        EXPECT_EQ(at(100 - half, 100), left);
        EXPECT_EQ(at(100 + half - 1, 100), right);
        EXPECT_EQ(at(100 - half - 1, 100), 0u);
        EXPECT_EQ(at(100 + half, 100), 0u);
        // Across the middle: a hard edge, or a ramp in many small steps with red and blue
        // always adding up to the full colour.
        int levels = 0, last = -1;
        for (int x = 100 - half; x < 100 + half; ++x) {
            const uint32_t px = at(x, 100);
            EXPECT_NEAR(pixel_test::red(px) + pixel_test::blue(px), 255, 2) << x;
            EXPECT_EQ(pixel_test::green(px), 0) << x;
            if (pixel_test::red(px) != last) ++levels;
            last = pixel_test::red(px);
        }
        if (c.smooth) {
            EXPECT_GE(levels, std::min(8, half)) << "too few steps from red to blue";
        } else {
            EXPECT_EQ(levels, 2);
        }
    }
}

// The smooth picture mixes colours with their alpha: a clear pixel's own colour never
// shows. Red between two clear black pixels, at eight times over white (x 92 to 115, the
// red pixel's centre at 104): half way to a clear pixel's centre, the red half covers the
// white and is not darkened.
TEST_F(GfxDraw, SmoothPicturesFadeOutWithoutDarkFringes) {
    const int image = load(pixel_test::rgba_png(3, 1, {0x00000000u, RED, 0x00000000u}), "fade.png");
    gfx_draw_rect(0, 0, 200, 200, gfx_make_color(255, 255, 255), 1);
    gfx_draw_image_rotated(100, 100, 8.0, 0.0, image, 1, 0);
    grab();
    EXPECT_LE(pixel_test::green(at(104, 100)), 30);
    for (int x : {100, 104, 108}) {
        const uint32_t px = at(x, 100);
        EXPECT_GE(pixel_test::red(px), 253) << x;
        EXPECT_NEAR(pixel_test::green(px), pixel_test::blue(px), 1) << x;
        if (x == 104) continue;
        EXPECT_GT(pixel_test::green(px), 60) << x;
        EXPECT_LT(pixel_test::green(px), 200) << x;
    }
    // Beyond the clear pixels' centres the white shows through whole.
    EXPECT_EQ(at(92, 100), 0xFFFFFFu);
    EXPECT_EQ(at(115, 100), 0xFFFFFFu);
}

TEST(GfxNoScreen, EverythingFailsQuietlyBeforeTheKitStarts) {
    EXPECT_EQ(gfx_load_image("anything.png", 0), -1);
    int cells[2] = {5, 5};
    EXPECT_EQ(gfx_load_image_cells("anything.png", 2, 2, 1, 1, 1, cells, 0), -1);
    EXPECT_EQ(cells[0], 5);
    EXPECT_EQ(gfx_draw_image_rotated(0, 0, 1.0, 0.0, 1, 1, 0), -1);
    EXPECT_EQ(gfx_draw_rect(0, 0, 10, 10, 0xFFFFFFFFu, 1), -1);
    EXPECT_EQ(text_draw_format(0, 0, 0xFFFFFFFFu, "%d", 1), -1);
    EXPECT_EQ(text_draw(0, 0, "x", 0xFFFFFFFFu, 0), -1);
}

}  // namespace
