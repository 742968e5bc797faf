// A large picture opaque but for a few rows, drawn at its own size through its alpha,
// untinted and at full strength, is copied row band by row band on the software renderer;
// its pixels must be SDL's own, alpha included, inside the screen and across its edges.
#include <cstdint>
#include <random>
#include <vector>

#include "pixel_test_util.h"
#include "platform/opaque_bands.h"

namespace {

class GfxOpaqueBands : public pixel_test::OwnPathTest {
   protected:
    GfxOpaqueBands() : OwnPathTest(plat_set_opaque_bands) {}
};

TEST_F(GfxOpaqueBands, PictureOpaqueButForAFewRowsMatchesSdl) {
    std::mt19937 rng(2812);
    constexpr int W = 300;
    constexpr int H = 200;
    // Opaque everywhere but in sparkles: rows 0-1, a pair of rows, a row just below
    // an opaque run too short to copy apart, and the last row.
    std::vector<uint32_t> px(size_t(W) * H);
    for (uint32_t& p : px) p = rng() | 0xFF000000u;
    for (const int y : {0, 1, 40, 41, 47, 90, H - 1}) {
        for (int k = 0; k < 6; ++k) {
            uint32_t& p = px[size_t(y) * W + rng() % W];
            p = k % 2 == 0 ? p & 0x00FFFFFFu : (p & 0x00FFFFFFu) | 0x90000000u;
        }
    }
    const int picture = load(pixel_test::rgba_png(W, H, px), "sparkles.png");
    const int veil = random_image(rng, 120, 90, true, "veil.png");
    const int ground = random_image(rng, GFX_SCREEN_W, GFX_SCREEN_H, true, "ground.png");
    // Inside, across each edge, and over pixels whose alpha SDL's blend left below 255.
    const int places[][2] = {{320, 240}, {60, 240}, {600, 240}, {320, 30}, {320, 460}, {100, 80}};
    for (const int mode : {GFX_BLEND_NONE, GFX_BLEND_ALPHA}) {
        SCOPED_TRACE(mode);
        expect_same_as_sdl([&] {
            gfx_draw_image_rotated(320, 240, 1.0, 0.0, ground, 0, 0);
            gfx_set_blend_mode(mode, 255);
            gfx_draw_image_rotated(100, 80, 1.0, 0.0, veil, 1, 0);
            for (const auto& at : places)
                gfx_draw_image_rotated(at[0], at[1], 1.0, 0.0, picture, 1, 0);
        });
    }
}

}  // namespace
