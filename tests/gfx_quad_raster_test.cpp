// Turned and slanted quads are rasterized by the platform itself on the software
// renderer, in every blend mode; these pictures must match SDL's own triangles pixel for
// pixel.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>

#include "pixel_test_util.h"
#include "platform/draw_state.h"

namespace {

// Hands plat_set_quad_raster to OwnPathTest, as the scaled and tinted copy fixtures hand over
// their own setters.
class GfxQuadRaster : public pixel_test::OwnPathTest {
   protected:
    GfxQuadRaster() : OwnPathTest(plat_set_quad_raster) {}
};

// Corners of a turned, squashed square about (cx, cy), like a petal's.
void turned_square(double cx, double cy, double half, double squash, double angle, int out[8]) {
    // Corners go around the square in turn (top left, top right, bottom right, bottom left with y
    // down), so each pair of neighbours shares an edge.
    const double base[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
        // Squash narrows only x, before turning; for example half 10 and squash 0.5 give a box 10
        // wide and 20 tall.
        const double x = base[k][0] * half * squash;
        const double y = base[k][1] * half;
        // int() truncates toward zero, so -3.7 becomes -3 while 3.7 becomes 3; at angle 0, centre
        // (0, 0) and half 1, the corners come out as (-1,-1), (1,-1), (1,1), (-1,1).
        out[2 * k] = int(cx + x * std::cos(angle) - y * std::sin(angle));
        out[2 * k + 1] = int(cy + x * std::sin(angle) + y * std::cos(angle));
    }
}

TEST_F(GfxQuadRaster, TurnedQuadsMatchSdlTrianglesInEveryBlendMode) {
    std::mt19937 rng(20240611);
    const int images[] = {
        random_image(rng, 16, 16, true, "petal.png"), random_image(rng, 7, 5, false, "keyed.png"),
        random_image(rng, 1, 1, true, "dot.png"), random_image(rng, 33, 20, true, "wide.png")};
    const int ground = random_image(rng, GFX_SCREEN_W, GFX_SCREEN_H, true, "ground.png");
    for (int mode : {GFX_BLEND_ADD, GFX_BLEND_ALPHA, GFX_BLEND_NONE}) {
        SCOPED_TRACE(mode);
        for (int round = 0; round < 4; ++round) {
            // The lambda reseeds its own generator from this value, so each run of it draws the
            // same 600 quads, however often expect_same_as_sdl calls it.
            const uint32_t seed = rng();
            expect_same_as_sdl([&] {
                std::mt19937 r(seed);
                gfx_draw_image_rotated(320, 240, 1.0, 0.0, ground, 0, 0);
                for (int i = 0; i < 600; ++i) {
                    // One draw in four takes the parameter 255; otherwise a second number gives 0
                    // to 255.
                    gfx_set_blend_mode(mode, int(r() % 4 == 0 ? 255 : r() % 256));
                    if (r() % 2 == 0) {
                        gfx_set_tint(int(r() % 256), int(r() % 256), int(r() % 256));
                    } else {
                        gfx_set_tint(255, 255, 255);
                    }
                    int c[8];
                    // Two quads in three are turned squares: centre x from -40 to 679, y from -40
                    // to 519, half 1 to 40, squash 0.05 to 1.04, angle 0 to 6.282 radians.
                    if (r() % 3 != 0) {
                        turned_square(double(r() % 720) - 40, double(r() % 560) - 40, 1 + r() % 40,
                                      0.05 + (r() % 100) / 100.0, (r() % 6283) / 1000.0, c);
                    } else {
                        // Any four corners: convex, hollow or crossed.
                        const int cx = int(r() % 720) - 40;
                        const int cy = int(r() % 560) - 40;
                        // Each coordinate is offset by -30 to 30 from the centre, in no order, so
                        // the corners may make a convex, hollow or self-crossing quad inside a
                        // 61-pixel box.
                        for (int& v : c) v = int(r() % 61) - 30;
                        for (int k = 0; k < 4; ++k) {
                            c[2 * k] += cx;
                            c[2 * k + 1] += cy;
                        }
                    }
                    // Transparency is on three draws in four.
                    gfx_draw_quad_image(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                                        images[r() % 4], int(r() % 4 != 0));
                }
            });
        }
    }
}

// The stage select's side cards: large pictures on trapezoids with upright sides, over
// each other and the screen's edges, in each blend mode and tint, opaque and through
// their transparency, frame after frame; and slanted boxes sharing one side with the axes.
TEST_F(GfxQuadRaster, SlantedCardsMatchSdlTriangles) {
    std::mt19937 rng(98);
    const int card = random_image(rng, 290, 220, true, "card.png");
    const int small = random_image(rng, 12, 9, false, "small.png");
    const int ground = random_image(rng, GFX_SCREEN_W, GFX_SCREEN_H, true, "ground.png");
    struct Quad {
        int c[8];
    };
    // The first six are trapezoids with upright sides, some crossing the left or right edge (x
    // from -60 or up to 690); then boxes with a flat bottom or top, a quad only 3 pixels wide, one
    // across the bottom right corner, and one overlapping the first.
    const Quad quads[] = {
        {{530, 130, 630, 90, 630, 390, 530, 350}},  {{500, 130, 600, 90, 600, 390, 500, 350}},
        {{10, 90, 110, 130, 110, 350, 10, 390}},    {{40, 90, 140, 130, 140, 350, 40, 390}},
        {{590, 130, 690, 90, 690, 390, 590, 350}},  {{-60, 90, 40, 130, 40, 350, -60, 390}},
        {{100, 400, 400, 380, 420, 470, 120, 470}}, {{300, 10, 340, 10, 360, 200, 280, 200}},
        {{200, 200, 201, 150, 202, 250, 200, 240}}, {{630, 470, 700, 420, 700, 560, 630, 500}},
        {{530, 130, 630, 80, 630, 400, 530, 350}},
    };
    struct Mode {
        // grey tints all three channels alike; trans is passed as the draw's transparency flag.
        int mode, param, grey, trans;
    };
    const Mode modes[] = {{GFX_BLEND_NONE, 0, 150, 0},    {GFX_BLEND_NONE, 0, 255, 0},
                          {GFX_BLEND_NONE, 0, 90, 1},     {GFX_BLEND_ALPHA, 160, 150, 0},
                          {GFX_BLEND_ALPHA, 255, 200, 1}, {GFX_BLEND_ALPHA, 40, 255, 1},
                          {GFX_BLEND_ADD, 150, 150, 1}};
    for (const Mode& m : modes) {
        SCOPED_TRACE(testing::Message() << "mode " << m.mode << " parameter " << m.param << " tint "
                                        << m.grey << " trans " << m.trans);
        expect_same_as_sdl([&] {
            // Twice, as frames come: opaque cards are kept from one frame to the next.
            for (int frame = 0; frame < 2; ++frame) {
                // The plain mode and tint are reset before the ground, else the second frame's
                // ground would be drawn with the case's mode and tint.
                gfx_set_blend_mode(GFX_BLEND_NONE, 0);
                gfx_set_tint(255, 255, 255);
                gfx_draw_image_rotated(320, 240, 1.0, 0.0, ground, 0, 0);
                gfx_set_blend_mode(m.mode, m.param);
                gfx_set_tint(m.grey, m.grey, m.grey);
                // Quads 2, 5 and 8 take the small keyed picture, the rest the card.
                for (size_t i = 0; i < std::size(quads); ++i) {
                    const int* c = quads[i].c;
                    gfx_draw_quad_image(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7],
                                        i % 3 == 2 ? small : card, m.trans);
                }
            }
        });
    }
}

TEST_F(GfxQuadRaster, LargeAndFarQuadsMatchSdlTriangles) {
    std::mt19937 rng(7);
    const int image = random_image(rng, 16, 16, true, "petal.png");
    expect_same_as_sdl([&] {
        fill_screen(0x203040);
        gfx_set_blend_mode(GFX_BLEND_ADD, 150);
        int c[8];
        // Half 300 turned by 0.3 reaches past all four screen corners.
        turned_square(320, 240, 300, 0.8, 0.3, c);
        gfx_draw_quad_image(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], image, 1);
        // Its corners lie about 212 pixels from (-100, 100), so it crosses the left edge.
        turned_square(-100, 100, 150, 1.0, 1.0, c);
        gfx_draw_quad_image(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], image, 1);
        // Centred at x 3000 with corners at most about 71 pixels away, it lies wholly off the
        // screen.
        turned_square(3000, 100, 50, 1.0, 1.0, c);
        gfx_draw_quad_image(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], image, 1);
        // Centred near the bottom right corner, it crosses both the right and bottom edges.
        turned_square(630, 470, 20, 0.5, 2.0, c);
        gfx_draw_quad_image(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], image, 1);
    });
}

}  // namespace
