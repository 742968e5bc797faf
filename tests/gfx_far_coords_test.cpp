// Drawing with coordinates, scales and angles from anywhere (a hostile host sends the
// petals' corners): every drawing operation takes any int or double without undefined
// behaviour (the test build aborts on it), draws nothing for shapes off the screen and
// fills the screen with shapes that cover it.
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "pixel_test_util.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr int MAX = INT_MAX;
constexpr int MIN = INT_MIN;

enum class Sees { NOTHING, WHOLE_SCREEN, ANYTHING };

struct Case {
    const char* what;
    std::function<int(int image)> draw;
    Sees sees;
};

int quad(int image, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    return gfx_draw_quad_image(x1, y1, x2, y2, x3, y3, x4, y4, image, 1);
}

const Case CASES[] = {
    // Quads (the petals).
    {"quad corners at the int limits",
     [](int i) { return quad(i, MIN, MIN, MAX, MIN, MAX, MAX, MIN, MAX); }, Sees::WHOLE_SCREEN},
    {"mirrored quad at the int limits",
     [](int i) { return quad(i, MAX, MAX, MIN, MAX, MIN, MIN, MAX, MIN); }, Sees::WHOLE_SCREEN},
    {"huge diamond about the screen",
     [](int i) {
         return quad(i, 320, -2000000000, 2000000000, 240, 320, 2000000000, -2000000000, 240);
     },
     Sees::WHOLE_SCREEN},
    {"few thousand pixel diamond",
     [](int i) { return quad(i, 320, -3000, 3500, 240, 320, 3500, -3000, 240); },
     Sees::WHOLE_SCREEN},
    // Far beyond what SDL's own triangles take, yet within an int.
    {"square reaching 1e8 each way",
     [](int i) {
         return quad(i, -100000000, -100000000, 100000000, -100000000, 100000000, 100000000,
                     -100000000, 100000000);
     },
     Sees::WHOLE_SCREEN},
    {"square reaching 1e9 each way",
     [](int i) {
         return quad(i, -1000000000, -1000000000, 1000000000, -1000000000, 1000000000, 1000000000,
                     -1000000000, 1000000000);
     },
     Sees::WHOLE_SCREEN},
    {"slanted quad far out along x only",
     [](int i) { return quad(i, -100000000, -5, 100000000, 0, 100000000, 490, -100000000, 485); },
     Sees::WHOLE_SCREEN},
    {"slanted quad far out along y only",
     [](int i) { return quad(i, -2, -100000000, 642, -100000000, 644, 100000000, -4, 100000000); },
     Sees::WHOLE_SCREEN},
    {"huge turned quad far to the right",
     [](int i) {
         return quad(i, 1000000000, 0, 2000000000, 7, 1999999990, 900000000, 999999999, 800);
     },
     Sees::NOTHING},
    {"huge quad wholly above the screen",
     [](int i) { return quad(i, MIN, MIN, MAX, MIN, MAX, -1, MIN, -1); }, Sees::NOTHING},
    {"huge quad just below the screen",
     [](int i) { return quad(i, MIN, 480, MAX, 480, MAX, MAX, MIN, MAX); }, Sees::NOTHING},
    {"all corners at INT_MIN",
     [](int i) { return quad(i, MIN, MIN, MIN, MIN, MIN, MIN, MIN, MIN); }, Sees::NOTHING},
    {"all corners at INT_MAX",
     [](int i) { return quad(i, MAX, MAX, MAX, MAX, MAX, MAX, MAX, MAX); }, Sees::NOTHING},
    {"crossed quad over the screen",
     [](int i) { return quad(i, MIN, MIN, MAX, MAX, MAX, MIN, MIN, MAX); }, Sees::ANYTHING},
    {"sliver across the screen",
     [](int i) { return quad(i, MIN, MIN, MIN + 1, MIN, MAX, MAX, MAX - 1, MAX); }, Sees::ANYTHING},
    // Turned pictures.
    {"scale a million, turned",
     [](int i) { return gfx_draw_image_rotated(320, 240, 1e6, 0.3, i, 1, 0); }, Sees::WHOLE_SCREEN},
    {"scale minus a million",
     [](int i) { return gfx_draw_image_rotated(320, 240, -1e6, 0.0, i, 1, 0); },
     Sees::WHOLE_SCREEN},
    {"scale a million, mirrored and turned",
     [](int i) { return gfx_draw_image_rotated(0, 0, 1e6, 2.0, i, 1, 1); }, Sees::WHOLE_SCREEN},
    {"scale 1e300", [](int i) { return gfx_draw_image_rotated(320, 240, 1e300, 0.5, i, 1, 0); },
     Sees::NOTHING},
    {"scale -1e300", [](int i) { return gfx_draw_image_rotated(320, 240, -1e300, 0.0, i, 1, 0); },
     Sees::NOTHING},
    {"scale NaN",
     [](int i) { return gfx_draw_image_rotated(320, 240, NOT_A_NUMBER, 0.0, i, 1, 0); },
     Sees::NOTHING},
    {"scale infinite", [](int i) { return gfx_draw_image_rotated(320, 240, INF, 0.0, i, 1, 0); },
     Sees::NOTHING},
    {"scale the smallest double",
     [](int i) { return gfx_draw_image_rotated(320, 240, 5e-324, 1.0, i, 1, 0); }, Sees::NOTHING},
    {"angle NaN",
     [](int i) { return gfx_draw_image_rotated(320, 240, 2.0, NOT_A_NUMBER, i, 1, 0); },
     Sees::NOTHING},
    {"angle minus infinity",
     [](int i) { return gfx_draw_image_rotated(320, 240, 2.0, -INF, i, 1, 0); }, Sees::NOTHING},
    {"angle 1e300", [](int i) { return gfx_draw_image_rotated(320, 240, 2.0, 1e300, i, 1, 0); },
     Sees::ANYTHING},
    {"centre at the int limits",
     [](int i) { return gfx_draw_image_rotated(MAX, MIN, 3.0, 0.7, i, 1, 0); }, Sees::NOTHING},
    {"scaled up far to the left",
     [](int i) { return gfx_draw_image_rotated(MIN, 240, 1e6, 1.0, i, 1, 0); }, Sees::NOTHING},
    // The pivot form.
    {"pivot at the int limits",
     [](int i) { return gfx_draw_image_rotated_pivot(0, 0, MAX, MIN, 1.0, 0.3, i, 1, 0); },
     Sees::NOTHING},
    {"pivot far away, picture by the screen, turned about the pivot",
     [](int i) {
         return gfx_draw_image_rotated_pivot(MAX, MAX, MAX, MAX, 1.0000001, 0.3, i, 1, 0);
     },
     Sees::NOTHING},
    {"pivot inside, scale a million, turned",
     [](int i) { return gfx_draw_image_rotated_pivot(320, 240, 1, 1, 1e6, 2.5, i, 1, 0); },
     Sees::WHOLE_SCREEN},
    {"pivot at INT_MIN, tiny scale",
     [](int i) { return gfx_draw_image_rotated_pivot(320, 240, MIN, MIN, 1e-9, 1.0, i, 1, 1); },
     Sees::ANYTHING},
    // Boxes.
    {"filled box at the int limits",
     [](int) { return gfx_draw_rect(MAX, MAX, MIN, MIN, gfx_make_color(255, 255, 255), 1); },
     Sees::WHOLE_SCREEN},
    {"outline at the int limits",
     [](int) { return gfx_draw_rect(MIN, MIN, MAX, MAX, gfx_make_color(255, 255, 255), 0); },
     Sees::NOTHING},
    {"filled box far off", [](int) { return gfx_draw_rect(MIN, 0, -1, MAX, WHITE, 1); },
     Sees::NOTHING},
};

class GfxFarCoords : public pixel_test::ScreenTest {
   protected:
    int lit() {
        grab();
        int n = 0;
        for (uint32_t p : pixels_) n += pixel_test::rgb(p) != 0;
        return n;
    }
    int white() {
        int n = 0;
        for (uint32_t p : pixels_) n += pixel_test::rgb(p) == 0xFFFFFFu;
        return n;
    }
};

// Each case in every blend mode (additive quads take their own path), with a picture that
// is white everywhere so that a covered pixel is white whatever texel lands on it.
TEST_F(GfxFarCoords, AnyCoordinatesDrawOnlyWhatTheScreenShows) {
    const int image = load(pixel_test::solid_png(2, 2, WHITE), "white.png");
    ASSERT_GT(image, 0);
    struct Mode {
        int mode, param;
    };
    for (const Mode m :
         {Mode{GFX_BLEND_NONE, 0}, Mode{GFX_BLEND_ALPHA, 255}, Mode{GFX_BLEND_ADD, 255}}) {
        for (const Case& c : CASES) {
            SCOPED_TRACE(std::string(c.what) + ", blend mode " + std::to_string(m.mode));
            gfx_clear_screen();
            gfx_set_blend_mode(m.mode, m.param);
            EXPECT_EQ(c.draw(image), 0);
            gfx_set_blend_mode(GFX_BLEND_NONE, 0);
            const int n = lit();
            const int screen = GFX_SCREEN_W * GFX_SCREEN_H;
            if (c.sees == Sees::NOTHING) {
                EXPECT_EQ(n, 0);
            }
            if (c.sees == Sees::WHOLE_SCREEN) {
                EXPECT_EQ(white(), screen);
            }
        }
    }
}

// A far quad's last column of texels reaches exactly to its right edge: pixel centres on
// that edge still take the last column, never one past it. A slanted quad whose right edge
// runs at 45 degrees through pixel centres, from a picture white in its first column and
// black in its last, added onto black: only the half along its left edge lights.
TEST_F(GfxFarCoords, PixelsOnAFarQuadsLastEdgeTakeTheLastTexels) {
    std::vector<uint32_t> px(2 * 3, 0xFF000000u);
    for (int y = 0; y < 3; ++y) px[size_t(y) * 2] = WHITE;
    const int image = load(pixel_test::rgba_png(2, 3, px), "half.png");
    ASSERT_GT(image, 0);
    // The left edge runs along x + y = 0, the right one along x + y = 500.
    gfx_set_blend_mode(GFX_BLEND_ADD, 255);
    EXPECT_EQ(quad(image, 3000, -3000, 3500, -3000, -2500, 3000, -3000, 3000), 0);
    gfx_set_blend_mode(GFX_BLEND_NONE, 0);
    grab();
    int lit_on_edge = 0;
    int checked = 0;
    for (int y = 0; y < GFX_SCREEN_H; ++y) {
        for (int x = 0; x < GFX_SCREEN_W; ++x) {
            // Pixel centre (x + 0.5, y + 0.5) on the edge x + y = 500.
            if (x + y + 1 != 500) continue;
            ++checked;
            lit_on_edge += at(x, y) != 0;
        }
    }
    EXPECT_GT(checked, 400);
    EXPECT_EQ(lit_on_edge, 0);
    EXPECT_EQ(at(10, 10), 0xFFFFFFu);  // in the first column's half
    EXPECT_EQ(at(200, 200), 0u);       // in the last column's
}

}  // namespace
