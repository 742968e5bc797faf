// A large blended box drawn again over the same pixels is put back from its kept result on
// the software renderer; every frame must come out as the copy worked afresh would draw it.
#include <cstdint>
#include <random>

#include "pixel_test_util.h"
#include "platform/kept_blend.h"

namespace {

class GfxKeptBlend : public pixel_test::OwnPathTest {
   protected:
    GfxKeptBlend() : OwnPathTest(plat_set_kept_blend) {}
};

// Frame after frame the panel comes over the ground; what changes from one frame to the
// next (one pixel under it, its alpha, each channel of its tint, its place and size, its
// picture) must show.
TEST_F(GfxKeptBlend, EveryFrameShowsWhatIsUnderThePanelNow) {
    std::mt19937 rng(160);
    const int panel = random_image(rng, 300, 220, true, "panel.png");
    const int other = random_image(rng, 300, 220, true, "other.png");
    const int ground = random_image(rng, GFX_SCREEN_W, GFX_SCREEN_H, false, "ground.png");
    const int dot = random_image(rng, 1, 1, false, "dot.png");
    struct Frame {
        const char* what;
        int image, alpha, r, g, b, x1, y1, x2, y2;
        bool dot;  // one pixel under the panel drawn before it
    };
    const Frame frames[] = {
        {"first", panel, 160, 255, 255, 255, 20, 20, 620, 460, false},
        {"same again", panel, 160, 255, 255, 255, 20, 20, 620, 460, false},
        {"one pixel under it", panel, 160, 255, 255, 255, 20, 20, 620, 460, true},
        {"same again", panel, 160, 255, 255, 255, 20, 20, 620, 460, false},
        {"alpha", panel, 120, 255, 255, 255, 20, 20, 620, 460, false},
        {"red", panel, 120, 200, 255, 255, 20, 20, 620, 460, false},
        {"green", panel, 120, 200, 90, 255, 20, 20, 620, 460, false},
        {"blue", panel, 120, 200, 90, 30, 20, 20, 620, 460, false},
        {"place", panel, 120, 200, 90, 30, 21, 20, 621, 460, false},
        {"wider", panel, 120, 200, 90, 30, 21, 20, 622, 460, false},
        {"taller", panel, 120, 200, 90, 30, 21, 20, 622, 461, false},
        {"picture", other, 120, 200, 90, 30, 21, 20, 622, 461, false},
        {"over the edge", other, 120, 200, 90, 30, -100, 100, 500, 540, false},
        {"over the edge again", other, 120, 200, 90, 30, -100, 100, 500, 540, false},
    };
    for (size_t last = 0; last < std::size(frames); ++last) {
        SCOPED_TRACE(testing::Message() << "frame " << last << ": " << frames[last].what);
        expect_same_as_sdl([&] {
            for (size_t i = 0; i <= last; ++i) {
                const Frame& f = frames[i];
                gfx_clear_screen();
                gfx_draw_image_rotated(320, 240, 1.0, 0.0, ground, 0, 0);
                if (f.dot) gfx_draw_image_rotated(300, 200, 1.0, 0.0, dot, 0, 0);
                gfx_set_tint(f.r, f.g, f.b);
                gfx_set_blend_mode(GFX_BLEND_ALPHA, f.alpha);
                gfx_draw_quad_image(f.x1, f.y1, f.x2, f.y1, f.x2, f.y2, f.x1, f.y2, f.image, 1);
                gfx_set_blend_mode(GFX_BLEND_NONE, 0);
                gfx_set_tint(255, 255, 255);
            }
        });
    }
}

// A ground that changes every frame (a walker under the panel) makes the panel be worked
// afresh, and comparing stops for a while; when the ground stands still again, the kept
// result comes back in time.
TEST_F(GfxKeptBlend, ChangingGroundIsDrawnRightEveryFrame) {
    std::mt19937 rng(161);
    const int panel = random_image(rng, 600, 440, true, "panel.png");
    const int ground = random_image(rng, GFX_SCREEN_W, GFX_SCREEN_H, false, "ground.png");
    const int walker = random_image(rng, 20, 32, true, "walker.png");
    for (int frames : {1, 5, 70, 140}) {
        SCOPED_TRACE(testing::Message() << frames << " frames");
        expect_same_as_sdl([&] {
            for (int i = 0; i < frames; ++i) {
                gfx_clear_screen();
                gfx_draw_image_rotated(320, 240, 1.0, 0.0, ground, 0, 0);
                // Walks for 100 frames, then stands.
                gfx_draw_image_rotated(100 + std::min(i, 100) * 3, 240, 1.0, 0.0, walker, 1, 0);
                gfx_set_blend_mode(GFX_BLEND_ALPHA, 160);
                gfx_draw_quad_image(20, 20, 620, 20, 620, 460, 20, 460, panel, 1);
                gfx_set_blend_mode(GFX_BLEND_NONE, 0);
            }
        });
    }
}

}  // namespace
