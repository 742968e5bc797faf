// A large picture drawn tinted again and again is copied from a tinted copy on the
// software renderer, its few translucent texels drawn as points; every draw must give
// SDL's own modulated pixels.
#include <cstdint>
#include <random>

#include "pixel_test_util.h"
#include "platform/tinted_copy.h"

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

class GfxTintedCopyAgainstSdl : public pixel_test::OwnPathTest {
   protected:
    GfxTintedCopyAgainstSdl() : OwnPathTest(plat_set_tinted_copy) {}

    // A w x h picture: opaque texels, one in 64 clear, and one in `share` of every other
    // alpha.
    int glinting_picture(std::mt19937& rng, int w, int h, int share, const char* name) {
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        for (uint32_t& p : px) {
            p = rng() | 0xFF000000u;
            if (rng() % 64 == 0) p &= 0x00FFFFFFu;
            // Translucent texels repeat a few colours, as a picture's glints do.
            if (rng() % share == 0) p = (rng() % 4) * 0x3F123456u + 0x01000000u;
        }
        return load(pixel_test::rgba_png(w, h, px), name);
    }
};

// The dimmed title behind the menus: a picture with a few translucent texels, tinted and
// drawn at its own size over another picture, in every place, tint and mode a copy takes.
TEST_F(GfxTintedCopyAgainstSdl, TranslucentTexelsAreBlendedAsSdlBlendsThem) {
    std::mt19937 rng(2812);
    const int few = glinting_picture(rng, 320, 240, 100, "few.png");
    const int many = glinting_picture(rng, 160, 120, 5, "many.png");
    const int ground = random_image(rng, GFX_SCREEN_W, GFX_SCREEN_H, true, "ground.png");
    struct Case {
        int image, x, y, grey, mode;
    };
    const Case cases[] = {
        {few, 320, 240, 150, GFX_BLEND_NONE}, {few, 320, 240, 50, GFX_BLEND_NONE},
        {few, 100, 80, 90, GFX_BLEND_ALPHA},  {few, 600, 470, 150, GFX_BLEND_NONE},
        {few, -100, 10, 200, GFX_BLEND_NONE}, {many, 320, 240, 150, GFX_BLEND_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at (" << c.x << ", " << c.y << ") tint " << c.grey
                                        << " mode " << c.mode << (c.image == many ? " many" : ""));
        expect_same_as_sdl([&] {
            gfx_draw_image_rotated(320, 240, 1.0, 0.0, ground, 0, 0);
            gfx_set_blend_mode(c.mode, 255);
            gfx_set_tint(c.grey, c.grey, c.grey);
            // The copy is made on the second draw in a row and used from then on.
            for (int i = 0; i < 3; ++i) {
                gfx_draw_image_rotated(c.x + 7 * i, c.y + 5 * i, 1.0, 0.0, c.image, 1, 0);
            }
        });
    }
}

}  // namespace
