// A large opaque picture drawn tinted again and again is copied from a tinted copy
// on the software renderer; every draw must give SDL's own modulated pixels.
#include <cstdint>
#include <random>

#include "pixel_test_util.h"

namespace {

constexpr int W = 200;
constexpr int H = 150;

class GfxTintedCopy : public pixel_test::ScreenTest {
   protected:
    // Draws the picture at the screen's top left and checks every pixel against
    // the source times the tint, divided by 255 and truncated.
    void expect_tinted(int image, int trans, int r, int g, int b, const char* what) {
        gfx_clear_screen();
        gfx_set_tint(r, g, b);
        gfx_draw_image_rotated(W / 2, H / 2, 1.0, 0.0, image, trans, 0);
        gfx_set_tint(255, 255, 255);
        grab();
        int differing = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const uint32_t src = source_[size_t(y) * W + size_t(x)];
                const bool clear = trans != 0 && pixel_test::rgb(src) == 0;
                const uint32_t want = clear
                                          ? 0u
                                          : (uint32_t(pixel_test::red(src) * r / 255) << 16) |
                                                (uint32_t(pixel_test::green(src) * g / 255) << 8) |
                                                uint32_t(pixel_test::blue(src) * b / 255);
                if (at(x, y) != want && differing++ < 3) {
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") " << std::hex
                                  << at(x, y) << ", want " << want;
                }
            }
        }
        EXPECT_EQ(differing, 0) << what;
    }

    std::vector<uint32_t> source_;
};

TEST_F(GfxTintedCopy, RepeatedTintedDrawsGiveSdlsModulatedPixels) {
    std::mt19937 rng(90);
    source_.resize(size_t(W) * H);
    for (uint32_t& p : source_) p = rng() & 0xFFFFFFu;
    for (int i = 0; i < 50; ++i) source_[rng() % source_.size()] = 0;  // black, keyed clear
    std::vector<uint32_t> solid(source_);
    for (uint32_t& p : solid) p |= 0xFF000000u;
    const int opaque = load(pixel_test::rgba_png(W, H, solid), "opaque.png");
    const int keyed = load(pixel_test::rgb_png(W, H, source_), "keyed.png");

    for (int round = 0; round < 3; ++round) expect_tinted(opaque, 1, 90, 200, 13, "opaque");
    for (int round = 0; round < 3; ++round) expect_tinted(opaque, 1, 90, 90, 90, "new tint");
    // Drawn without transparency, black stays black instead of clear.
    for (int round = 0; round < 3; ++round) expect_tinted(keyed, 0, 250, 1, 128, "keyed opaque");
    // With transparency the keyed picture is blended, never copied.
    for (int round = 0; round < 3; ++round) expect_tinted(keyed, 1, 250, 1, 128, "keyed clear");
    gfx_set_blend_mode(GFX_BLEND_ALPHA, 255);
    for (int round = 0; round < 3; ++round) expect_tinted(opaque, 1, 60, 70, 80, "alpha 255");
    gfx_set_blend_mode(GFX_BLEND_NONE, 0);
}

}  // namespace
