// What the menu screens draw, read back at the pixels that tell right from wrong: the
// stage carousel's side cards, the title's intro flash, blinking logo and walker, the
// options' grey and white labels, the entry hint, and the sizes on the help pages.
#include <cstring>
#include <string>
#include <vector>

#include "asset_tables_test_util.h"
#include "menu_test_input.h"
#include "pixel_test_util.h"
#include "shell/assets.h"
#include "shell/scenes.h"

namespace {

using pixel_test::blue;
using pixel_test::green;
using pixel_test::red;

constexpr uint32_t SCREEN_BLACK = 0x000000;
constexpr uint32_t SCREEN_WHITE = 0xFFFFFF;
constexpr uint32_t SCREEN_GREY = 0xC8C8C8;  // (200, 200, 200)

uint32_t rgb(int r, int g, int b) {
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// A colour times level / 255, as a tint or an alpha over black leaves it.
uint32_t scaled(uint32_t c, int level) {
    return rgb(red(c) * level / 255, green(c) * level / 255, blue(c) * level / 255);
}

// a over b at alpha / 255.
uint32_t blended(uint32_t a, uint32_t b, int alpha) {
    auto mix = [&](int x, int y) { return (x * alpha + y * (255 - alpha)) / 255; };
    return rgb(mix(red(a), red(b)), mix(green(a), green(b)), mix(blue(a), blue(b)));
}

bool near(uint32_t a, uint32_t b, int tolerance = 2) {
    return std::abs(red(a) - red(b)) <= tolerance && std::abs(green(a) - green(b)) <= tolerance &&
           std::abs(blue(a) - blue(b)) <= tolerance;
}

std::string hex(uint32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", c & 0xFFFFFFu);
    return buf;
}

class ScreenPictures : public pixel_test::ScreenTest {
   protected:
    void SetUp() override {
        ScreenTest::SetUp();
        reset_menu_state();
        clear_asset_tables();
        text_set_font_name("HGｺﾞｼｯｸM", -1);
        text_set_font_height(20);
    }
    void TearDown() override {
        ScreenTest::TearDown();
        clear_asset_tables();
    }
    // A w x h image of one opaque colour.
    int solid(int w, int h, uint32_t color) {
        return load(pixel_test::solid_png(w, h, 0xFF000000u | color), next_name());
    }
    // Top half `top`, bottom half `bottom`.
    int two_tone(int w, int h, uint32_t top, uint32_t bottom) {
        std::vector<uint32_t> px;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) px.push_back(0xFF000000u | (y < h / 2 ? top : bottom));
        }
        return load(pixel_test::rgba_png(w, h, px), next_name());
    }
    // One frame of a scene on a cleared screen, read back.
    void show(void (*scene)()) {
        gfx_clear_screen();
        scene();
        grab();
    }
    // Positions of the pixels of exactly this colour in a box (text drawn in a colour
    // keeps it wherever a glyph covers the whole pixel).
    std::vector<int> mask(uint32_t color, int x0, int y0, int x1, int y1) const {
        std::vector<int> out;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (at(x, y) == color) out.push_back(y * GFX_SCREEN_W + x);
            }
        }
        return out;
    }
    // The run of pixels in row y, between x0 and x1, that pass `lit`.
    int width_in_row(int y, int x0, int x1, uint32_t color) const {
        int first = -1, last = -1;
        for (int x = x0; x < x1; ++x) {
            bool lit = color == SCREEN_BLACK ? at(x, y) != SCREEN_BLACK : at(x, y) == color;
            if (!lit) continue;
            if (first < 0) first = x;
            last = x;
        }
        return first < 0 ? 0 : last - first + 1;
    }

   private:
    std::string next_name() { return "image" + std::to_string(++images_) + ".png"; }
    int images_ = 0;
};

// ---- stage select ------------------------------------------------------------------

uint32_t card_color(int card) {
    return rgb(40 + 20 * card, 240 - 20 * card, card % 2 ? 60 : 200);
}

// The side cards overlap: the nearer card of each side covers the farther one, and
// every side card is dimmed to 150 while the current one keeps its colours.
TEST_F(ScreenPictures, CarouselSideCardsAreDimmedAndTheNearerOnesLieOnTop) {
    for (int card = 0; card < 10; ++card) g_card_images[card] = solid(8, 8, card_color(card));
    struct Spot {
        const char* what;
        int x;
        int offset;  // cards to the right of the current one, modulo ten
        int tint;
    };
    const Spot spots[] = {
        {"current card", 320, 0, 255},
        {"one to the right, alone", 520, 1, 150},
        {"one to the right, over two to the right", 565, 1, 150},
        {"two to the right, alone", 615, 2, 150},
        {"two to the left, alone", 25, 8, 150},
        {"one to the left, over two to the left", 75, 9, 150},
        {"one to the left, alone", 125, 9, 150},
    };
    g_scene = SCENE_STAGE_SELECT;
    for (int stage : {0, 5, 9}) {
        g_stage = stage;
        show(stage_select_scene);
        for (const Spot& s : spots) {
            const uint32_t want = scaled(card_color((stage + s.offset) % 10), s.tint);
            EXPECT_TRUE(near(at(s.x, 240), want)) << "stage " << stage << ", " << s.what << ": "
                                                  << hex(at(s.x, 240)) << " not " << hex(want);
        }
    }
}

// ---- title -------------------------------------------------------------------------

constexpr uint32_t TITLE_BACKGROUND = 0x2040C0;

// The white image fades in at 6 per frame, is clamped white in the middle frames, and
// fades out over the title background from frame 50 on.
TEST_F(ScreenPictures, IntroFlashRampsUpAndDown) {
    g_title_background = solid(16, 16, TITLE_BACKGROUND);
    g_white_image = solid(32, 32, SCREEN_WHITE);
    struct Case {
        int frame;  // g_frame in the frame drawn
        int white;  // alpha of the white image
        bool background;
    };
    const Case cases[] = {{1, 6, false},    {10, 60, false}, {42, 252, false}, {43, 255, false},
                          {49, 255, false}, {50, 255, true}, {57, 255, true},  {58, 252, true},
                          {75, 150, true},  {99, 6, true},   {100, 0, true}};
    for (const Case& c : cases) {
        g_title_phase = 0;
        g_frame = c.frame - 1;
        show(title_scene);
        const uint32_t under = c.background ? TITLE_BACKGROUND : SCREEN_BLACK;
        const uint32_t want = blended(SCREEN_WHITE, under, c.white);
        EXPECT_TRUE(near(at(320, 240), want))
            << "frame " << c.frame << ": " << hex(at(320, 240)) << " not " << hex(want);
    }
}

// The logo asking for the decide button shows while the counter is below 48 before
// the frame's step: 48 frames shown, 48 hidden.
TEST_F(ScreenPictures, DecideLogoShowsInTheFirstHalfOfTheCycle) {
    const uint32_t logo = rgb(250, 200, 20);
    g_logo_images[2] = solid(40, 10, logo);
    struct Case {
        int frame_before;
        bool shown;
    };
    const Case cases[] = {{0, true}, {47, true}, {48, false}, {95, false}, {100, false}};
    for (const Case& c : cases) {
        g_title_phase = 1;
        g_frame = c.frame_before;
        g_players[0].x = 100;  // the walker well away
        show(title_scene);
        EXPECT_EQ(hex(at(320, 300)), hex(c.shown ? logo : SCREEN_BLACK))
            << "counter " << c.frame_before;
    }
}

// Player 1's right-facing frame walks along y 255 at 1.4 times: a 10 x 10 frame covers
// rows 248 to 261, its top half above row 255.
TEST_F(ScreenPictures, WalkerWalksAlongItsRow) {
    const uint32_t top = rgb(255, 0, 0);
    const uint32_t bottom = rgb(0, 0, 255);
    const int frame = two_tone(10, 10, top, bottom);
    for (int f = 4; f < 8; ++f) g_character_frames[0][f] = frame;
    g_title_phase = 1;
    g_frame = 60;  // no decide logo
    g_players[0].x = 199;
    show(title_scene);
    ASSERT_EQ(g_players[0].x, 200);
    int first = -1, last = -1;
    for (int y = 0; y < GFX_SCREEN_H; ++y) {
        if (at(200, y) == SCREEN_BLACK) continue;
        if (first < 0) first = y;
        last = y;
    }
    EXPECT_EQ(first, 248);
    EXPECT_EQ(last, 261);
    EXPECT_EQ(hex(at(200, 254)), hex(top));
    EXPECT_EQ(hex(at(200, 255)), hex(bottom));
}

// ---- options -----------------------------------------------------------------------

// The selected row's label is white, the others grey.
TEST_F(ScreenPictures, OptionLabelsWhiteWhenSelectedElseGrey) {
    g_scene = SCENE_OPTIONS;
    for (int cursor = 0; cursor < 3; ++cursor) {
        g_option_cursor = cursor;
        show(options_scene);
        for (int row = 0; row < 3; ++row) {
            SCOPED_TRACE(testing::Message() << "cursor " << cursor << ", row " << row);
            // The label of the row from its x - 30 up to its value, 100 pixels on.
            const int x = g_option_menu[row].x;
            const int y = g_option_menu[row].y;
            const size_t white = mask(SCREEN_WHITE, x - 30, y, x + 70, y + 24).size();
            const size_t grey = mask(SCREEN_GREY, x - 30, y, x + 70, y + 24).size();
            // Grey text has no white pixel; white text's smoothed edges may pass 200.
            if (row == cursor) {
                EXPECT_GT(white, 20u);
            } else {
                EXPECT_GT(grey, 20u);
                EXPECT_EQ(white, 0u);
            }
        }
    }
}

// ---- entry -------------------------------------------------------------------------

// The hint says the game can go on once two or more have joined.
TEST_F(ScreenPictures, EntryHintFollowsTheNumberJoined) {
    auto hint = [&](const char* line1, const char* line2) {
        gfx_clear_screen();
        text_draw_format(30, 420, gfx_make_color(255, 255, 255), line1);
        text_draw_format(30, 440, gfx_make_color(255, 255, 255), line2);
        grab();
        return mask(SCREEN_WHITE, 0, 410, GFX_SCREEN_W, 470);
    };
    const std::vector<int> enough =
        hint("必要人数を満たしています", "参加者の誰かは決定ボタンを押してください");
    const std::vector<int> too_few =
        hint("２人以上のプレイヤーが必要です", "Ｒキーまたは△ボタンでオプション画面へ");
    ASSERT_FALSE(enough.empty());
    ASSERT_NE(enough, too_few);
    g_scene = SCENE_ENTRY;
    for (int joined = 0; joined <= PLAYER_COUNT; ++joined) {
        SCOPED_TRACE(testing::Message() << joined << " joined");
        for (int p = 0; p < PLAYER_COUNT; ++p) g_players[p].in_play = p < joined ? 1 : 0;
        show(entry_scene);
        EXPECT_TRUE(mask(SCREEN_WHITE, 0, 410, GFX_SCREEN_W, 470) ==
                    (joined >= 2 ? enough : too_few));
    }
}

// ---- help pages --------------------------------------------------------------------

// The weapon pictures at 1.1 times, the lance's at half size; the jump pad at its own
// size; the items at 0.8 in their bubbles at 1.2.
TEST_F(ScreenPictures, HelpPagesDrawEachPictureAtItsSize) {
    for (int k = 0; k < WEAPON_KIND_COUNT; ++k) {
        g_weapon_images[k] = solid(20, 20, rgb(200, 20 + 30 * k, 50));
    }
    g_jump_pad_image = solid(20, 20, rgb(20, 200, 200));
    g_item_bubble_image = solid(20, 20, rgb(0, 0, 250));
    for (int k = 0; k < ITEM_KIND_COUNT; ++k) g_item_images[k] = solid(20, 20, rgb(250, 250, k));
    struct Case {
        const char* what;
        void (*scene)();
        int y;
        uint32_t color;  // black: any lit pixel
        int width;
    };
    std::vector<Case> cases;
    for (int k = 0; k < WEAPON_KIND_COUNT; ++k) {
        cases.push_back({"weapon", rules_help_scene, 150 + 40 * k, rgb(200, 20 + 30 * k, 50),
                         k == WEAPON_LANCE ? 10 : 22});
    }
    cases.push_back({"jump pad", gimmick_help_scene, 100, rgb(20, 200, 200), 20});
    for (int k = 0; k < ITEM_KIND_COUNT; ++k) {
        cases.push_back({"item", gimmick_help_scene, 170 + 40 * k, rgb(250, 250, k), 16});
        cases.push_back({"item bubble", gimmick_help_scene, 170 + 40 * k, SCREEN_BLACK, 24});
    }
    for (const Case& c : cases) {
        show(c.scene);
        // Left of the lines beside the pictures, which start at x 140.
        EXPECT_EQ(width_in_row(c.y, 40, 135, c.color), c.width) << c.what << " at y " << c.y;
    }
}

}  // namespace
