// Turned quads in additive mode are rasterized by the platform itself on the software
// renderer; these pictures must match SDL's own triangles pixel for pixel.
#include <cmath>
#include <cstdint>
#include <random>

#include "pixel_test_util.h"
#include "platform/draw_state.h"

namespace {

class GfxQuadRaster : public pixel_test::OwnPathTest {
   protected:
    GfxQuadRaster() : OwnPathTest(plat_set_quad_raster) {}
};

// Corners of a turned, squashed square about (cx, cy), like a petal's.
void turned_square(double cx, double cy, double half, double squash, double angle, int out[8]) {
    const double base[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
        const double x = base[k][0] * half * squash;
        const double y = base[k][1] * half;
        out[2 * k] = int(cx + x * std::cos(angle) - y * std::sin(angle));
        out[2 * k + 1] = int(cy + x * std::sin(angle) + y * std::cos(angle));
    }
}

TEST_F(GfxQuadRaster, TurnedAdditiveQuadsMatchSdlTriangles) {
    std::mt19937 rng(20240611);
    const int images[] = {
        random_image(rng, 16, 16, true, "petal.png"), random_image(rng, 7, 5, false, "keyed.png"),
        random_image(rng, 1, 1, true, "dot.png"), random_image(rng, 33, 20, true, "wide.png")};
    const int ground = random_image(rng, GFX_SCREEN_W, GFX_SCREEN_H, true, "ground.png");
    for (int round = 0; round < 4; ++round) {
        const uint32_t seed = rng();
        expect_same_as_sdl([&] {
            std::mt19937 r(seed);
            gfx_draw_image_rotated(320, 240, 1.0, 0.0, ground, 0, 0);
            for (int i = 0; i < 600; ++i) {
                gfx_set_blend_mode(GFX_BLEND_ADD, int(r() % 4 == 0 ? 255 : r() % 256));
                if (r() % 2 == 0) {
                    gfx_set_tint(int(r() % 256), int(r() % 256), int(r() % 256));
                } else {
                    gfx_set_tint(255, 255, 255);
                }
                int c[8];
                if (r() % 3 != 0) {
                    turned_square(double(r() % 720) - 40, double(r() % 560) - 40, 1 + r() % 40,
                                  0.05 + (r() % 100) / 100.0, (r() % 6283) / 1000.0, c);
                } else {
                    // Any four corners: convex, hollow or crossed.
                    const int cx = int(r() % 720) - 40;
                    const int cy = int(r() % 560) - 40;
                    for (int& v : c) v = int(r() % 61) - 30;
                    for (int k = 0; k < 4; ++k) {
                        c[2 * k] += cx;
                        c[2 * k + 1] += cy;
                    }
                }
                gfx_draw_quad_image(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], images[r() % 4],
                                    int(r() % 4 != 0));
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
        turned_square(320, 240, 300, 0.8, 0.3, c);
        gfx_draw_quad_image(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], image, 1);
        turned_square(-100, 100, 150, 1.0, 1.0, c);
        gfx_draw_quad_image(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], image, 1);
        turned_square(3000, 100, 50, 1.0, 1.0, c);
        gfx_draw_quad_image(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], image, 1);
        turned_square(630, 470, 20, 0.5, 2.0, c);
        gfx_draw_quad_image(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], image, 1);
    });
}

}  // namespace
