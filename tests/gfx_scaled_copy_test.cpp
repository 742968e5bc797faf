// Unturned pictures drawn scaled or flipped (and pictures mapped onto boxes) are copied by
// the platform itself on the software renderer, only where they show; these pictures must match
// SDL's own scaled copies pixel for pixel, at every scale, blend, tint and flip, inside the screen
// and cut by each of its edges.
#include <cstdint>
#include <random>

#include "pixel_test_util.h"
#include "platform/draw_state.h"
#include "platform/scaled_copy.h"

namespace {

class GfxScaledCopy : public pixel_test::OwnPathTest {
   protected:
    GfxScaledCopy() : OwnPathTest(plat_set_scaled_copy) {}
};

struct Look {
    int mode, param, tint;  // tint: 0xRRGGBB
};

constexpr Look LOOKS[] = {{GFX_BLEND_NONE, 0, 0xFFFFFF},    {GFX_BLEND_NONE, 0, 0xC08040},
                          {GFX_BLEND_ALPHA, 255, 0xFFFFFF}, {GFX_BLEND_ALPHA, 130, 0xFFFFFF},
                          {GFX_BLEND_ALPHA, 90, 0x40A0FF},  {GFX_BLEND_ADD, 255, 0xFFFFFF},
                          {GFX_BLEND_ADD, 150, 0xFFFFFF},   {GFX_BLEND_ADD, 70, 0x80FF20}};

void set_look(const Look& look) {
    gfx_set_blend_mode(look.mode, look.param);
    gfx_set_tint(look.tint >> 16, (look.tint >> 8) & 255, look.tint & 255);
}

TEST_F(GfxScaledCopy, ScaledAndFlippedPicturesMatchSdlAtEveryEdge) {
    std::mt19937 rng(20241215);
    // A glow and an explosion (drawn from their smooth copies above four times), a sprite,
    // a keyed picture and a wide one.
    const int images[] = {
        random_image(rng, 7, 7, true, "glow.png"), random_image(rng, 11, 11, true, "boom.png"),
        random_image(rng, 32, 32, true, "sprite.png"), random_image(rng, 9, 6, false, "keyed.png"),
        random_image(rng, 50, 13, true, "wide.png")};
    const int ground = random_image(rng, GFX_SCREEN_W, GFX_SCREEN_H, true, "ground.png");
    // 16 times draws the smooth copy at its own size.
    const double scales[] = {1.0, -1.0, 1.5,  -1.2,  0.5,  0.3,  2.0,  3.7,
                             4.0, 4.5,  12.0, -58.0, 58.0, 16.0, -16.0};
    // Inside, across each edge and each corner, and mostly off the screen.
    const int places[][2] = {{320, 240}, {0, 240},   {640, 240}, {320, 0},   {320, 480},
                             {3, 5},     {637, 476}, {-150, 60}, {790, 300}, {200, -170}};
    for (const Look& look : LOOKS) {
        SCOPED_TRACE(testing::Message() << "mode " << look.mode << " param " << look.param
                                        << " tint " << std::hex << look.tint);
        expect_same_as_sdl([&] {
            gfx_draw_image_rotated(320, 240, 1.0, 0.0, ground, 0, 0);
            set_look(look);
            int n = 0;
            for (const double scale : scales) {
                for (const auto& at : places) {
                    ++n;
                    const int image = images[n % 5];
                    const double angle = n % 3 == 0 ? 3.1415926 : 0.0;
                    gfx_draw_image_rotated(at[0] + n % 7, at[1] - n % 5, scale, angle, image,
                                           n % 4 != 0, n % 5 == 1);
                }
            }
        });
    }
}

TEST_F(GfxScaledCopy, PivotedBoxedAndRandomCopiesMatchSdl) {
    std::mt19937 rng(77);
    const int images[] = {random_image(rng, 7, 7, true, "glow.png"),
                          random_image(rng, 24, 12, true, "tag.png"),
                          random_image(rng, 5, 9, false, "keyed.png")};
    const int ground = random_image(rng, GFX_SCREEN_W, GFX_SCREEN_H, true, "ground.png");
    for (int round = 0; round < 3; ++round) {
        const uint32_t seed = rng();
        expect_same_as_sdl([&] {
            std::mt19937 r(seed);
            gfx_draw_image_rotated(320, 240, 1.0, 0.0, ground, 0, 0);
            for (int i = 0; i < 300; ++i) {
                set_look(LOOKS[r() % 8]);
                const double scale = (int(r() % 2001) - 1000) / 50.0;
                const int image = images[r() % 3];
                const int x = int(r() % 900) - 130;
                const int y = int(r() % 740) - 130;
                const double angle = r() % 2 == 0 ? 0.0 : 3.1415926;
                if (r() % 5 == 0) {
                    // A box, upright or mirrored either way.
                    const int w = int(r() % 700) - 350;
                    const int h = int(r() % 500) - 250;
                    gfx_draw_quad_image(x, y, x + w, y, x + w, y + h, x, y + h, image,
                                        int(r() % 4 != 0));
                } else if (r() % 3 == 0) {
                    gfx_draw_image_rotated_pivot(x, y, int(r() % 9), int(r() % 9), scale, angle,
                                                 image, int(r() % 4 != 0), int(r() % 2));
                } else {
                    gfx_draw_image_rotated(x, y, scale, angle, image, int(r() % 4 != 0),
                                           int(r() % 2));
                }
            }
        });
    }
}

// At its own size (a box just as large as the picture, a smooth copy drawn at 16 times)
// SDL copies the picture without scaling it, through its own blend routine when it is
// neither tinted nor faded.
TEST_F(GfxScaledCopy, PicturesAtTheirOwnSizeMatchSdl) {
    std::mt19937 rng(28);
    const int tag = random_image(rng, 24, 12, true, "tag.png");
    const int glow = random_image(rng, 7, 7, true, "glow.png");
    const int ground = random_image(rng, GFX_SCREEN_W, GFX_SCREEN_H, true, "ground.png");
    struct OwnSize {
        const char* what;
        int x, y;
        bool box;  // the tag as a box 24 x 12 (mirrored when `flip`), else the glow at 16 times
        bool flip;
    };
    const OwnSize cases[] = {{"box inside", 100, 50, true, false},
                             {"box mirrored", 200, 50, true, true},
                             {"box across the left edge", -10, 80, true, false},
                             {"glow inside", 320, 240, false, false},
                             {"glow turned by half a turn", 150, 300, false, true},
                             {"glow across the bottom edge", 500, 450, false, false}};
    for (const Look& look : LOOKS) {
        for (const OwnSize& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", mode " << look.mode << " param "
                                            << look.param << " tint " << std::hex << look.tint);
            for (const int trans : {1, 0}) {
                expect_same_as_sdl([&] {
                    gfx_draw_image_rotated(320, 240, 1.0, 0.0, ground, 0, 0);
                    set_look(look);
                    if (c.box) {
                        const int left = c.flip ? c.x + 24 : c.x;
                        const int right = c.flip ? c.x : c.x + 24;
                        gfx_draw_quad_image(left, c.y, right, c.y, right, c.y + 12, left, c.y + 12,
                                            tag, trans);
                    } else {
                        gfx_draw_image_rotated(c.x, c.y, 16.0, c.flip ? 3.1415926 : 0.0, glow,
                                               trans, 0);
                    }
                });
            }
        }
    }
}

// The texels prepared for one copy must never serve another that needs other texels:
// each case draws copy A, then copy B differing from it in one thing that makes the
// texels, both on fresh pictures, and B must still show SDL's pixels.
TEST_F(GfxScaledCopy, EachCopyIsDrawnFromItsOwnTexels) {
    struct Copy {
        int picture;  // 0 or 1, two pictures of one size loaded one after the other
        bool box;     // drawn as a box of the copy's size
        int trans;
        double scale;
        bool flip;
        Look look;
    };
    struct KeyCase {
        const char* part;
        Copy a, b;
    };
    constexpr Look FADED{GFX_BLEND_ALPHA, 200, 0xFFFFFF};
    constexpr Look TINTED{GFX_BLEND_ALPHA, 200, 0xC89664};
    constexpr Look PLAIN{GFX_BLEND_ALPHA, 255, 0xFFFFFF};
    const KeyCase cases[] = {
        {"picture: a box, then a copy of the next",
         {0, true, 1, 3, false, FADED},
         {1, false, 1, 3, false, FADED}},
        {"picture: a copy, then a box of the next",
         {0, false, 1, 3, false, FADED},
         {1, true, 1, 3, false, FADED}},
        {"transparency", {0, false, 1, 3, false, FADED}, {0, false, 0, 3, false, FADED}},
        {"transparency of the smooth copy",
         {0, false, 1, 6, false, FADED},
         {0, false, 0, 6, false, FADED}},
        {"smooth copy", {0, false, 1, 20, false, FADED}, {0, false, 1, 3, false, FADED}},
        {"tint red",
         {0, false, 1, 3, false, TINTED},
         {0, false, 1, 3, false, {GFX_BLEND_ALPHA, 200, 0x789664}}},
        {"tint green",
         {0, false, 1, 3, false, TINTED},
         {0, false, 1, 3, false, {GFX_BLEND_ALPHA, 200, 0xC85064}}},
        {"tint blue",
         {0, false, 1, 3, false, TINTED},
         {0, false, 1, 3, false, {GFX_BLEND_ALPHA, 200, 0xC896E0}}},
        {"alpha",
         {0, false, 1, 3, false, FADED},
         {0, false, 1, 3, false, {GFX_BLEND_ALPHA, 90, 0xFFFFFF}}},
        // Flipped and neither tinted nor faded, SDL blends through its own routine, from
        // texels as they are; upright, through the general formula, from premultiplied ones.
        {"blend: SDL's own routine, then the general formula",
         {0, false, 1, 3, true, PLAIN},
         {0, false, 1, 3, false, PLAIN}},
    };
    std::mt19937 rng(2028);
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.part);
        const int pictures[] = {random_image(rng, 9, 7, true, "first.png"),
                                random_image(rng, 9, 7, true, "second.png")};
        ASSERT_EQ(pictures[1], pictures[0] + 1);
        auto draw = [&](const Copy& copy, int x, int y) {
            set_look(copy.look);
            const int handle = pictures[copy.picture];
            if (copy.box) {
                const int w = int(9 * copy.scale);
                const int h = int(7 * copy.scale);
                gfx_draw_quad_image(x - w / 2, y - h / 2, x + w / 2, y - h / 2, x + w / 2,
                                    y + h / 2, x - w / 2, y + h / 2, handle, copy.trans);
            } else {
                gfx_draw_image_rotated(x, y, copy.scale, copy.flip ? 3.1415926 : 0.0, handle,
                                       copy.trans, 0);
            }
        };
        expect_same_as_sdl([&] {
            fill_screen(0x405060);
            draw(c.a, 160, 240);
            draw(c.b, 480, 240);
        });
    }
}

}  // namespace
