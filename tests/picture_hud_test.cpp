// The battle picture's overlay: score bars with the green box of the current 10,000
// points, life icons, off-screen arrows, the blinking of invincible players, and the
// remaining time.
#include "tests/picture_fixture.h"

namespace picture {
namespace {

const uint32_t WHITE = rgb(255, 255, 255);
const uint32_t GREEN = rgb(140, 255, 140);

struct BarCase {
    const char* name;
    int player;
    int32_t score;
    int32_t next_life_at;
    int32_t lives;
    int white_from, white_to;  // columns lit, the second excluded
    int green_from, green_to;  // equal when there is no green box
};

void PrintTo(const BarCase& c, std::ostream* os) {
    *os << c.name;
}

class PictureScoreBars : public PictureTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(PictureScoreBars, WhiteBarAndGreenBox) {
    const BarCase& c = GetParam();
    Player& p = g_players[c.player];
    p.in_play = 1;
    p.lives = c.lives;
    p.score = c.score;
    p.next_life_at = c.next_life_at;
    p.y = 300;
    draw();
    for (int x = 0; x < GFX_SCREEN_W; ++x) {
        uint32_t want = PICTURE_BLACK;
        if (x >= c.white_from && x < c.white_to) want = WHITE;
        if (x >= c.green_from && x < c.green_to) want = GREEN;
        ASSERT_EQ(hex(at(x, 30)), hex(want)) << "x " << x;
        ASSERT_EQ(hex(at(x, 25)), hex(want)) << "x " << x;
        ASSERT_EQ(hex(at(x, 39)), hex(want)) << "x " << x;
        ASSERT_EQ(hex(at(x, 24)), hex(PICTURE_BLACK)) << "x " << x;
        ASSERT_EQ(hex(at(x, 40)), hex(PICTURE_BLACK)) << "x " << x;
    }
}

// 4999 points within a block give r 5000 and f 45.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureScoreBars,
    ::testing::Values(
        BarCase{"NoPoints", 0, 0, 1, 3, 5, 100, 0, 0},                  // no points, no green
        BarCase{"LastPointBeforeALife", 0, 9999, 1, 3, 5, 100, 5, 10},  // r 0: the smallest box
        BarCase{"LifeJustPaid", 0, 10000, 2, 3, 5, 100, 0, 0},          // the life is paid
        BarCase{"HalfABlock", 0, 4999, 1, 3, 5, 100, 5, 55},            // grows rightward
        BarCase{"OutOfLivesStillShown", 1, 4999, 1, -1, 185, 280, 185,
                235},  // out of lives, still shown
        BarCase{"ThirdPlayerMirrored", 2, 4999, 1, 3, 360, 455, 405, 455},  // mirrored
        BarCase{"ThirdPlayerLastPoint", 2, 9999, 1, 3, 360, 455, 450, 455},
        BarCase{"FourthPlayerMirrored", 3, 4999, 1, 3, 540, 635, 585, 635},
        BarCase{"FourthPlayerSecondLife", 3, 24999, 2, 3, 540, 635, 585, 635}),
    [](const ::testing::TestParamInfo<BarCase>& param) { return std::string(param.param.name); });

TEST_F(PictureTest, ScoreBarsNeedAJoinedSlot) {
    g_players[1].lives = 5;
    g_players[1].score = 5000;
    g_players[1].y = 300;
    draw();
    for (int x = 0; x < GFX_SCREEN_W; ++x) ASSERT_EQ(hex(at(x, 30)), hex(PICTURE_BLACK)) << x;
}

// Each frame of a character sheet in a colour of its own, 4 x 4 so icons stand apart.
class PicturePlayers : public PictureTest {
   protected:
    static uint32_t frame_color(int p, int f) { return rgb(40 + 50 * p, 30 * f, 200); }
    void make_sheets() {
        for (int p = 0; p < PLAYER_COUNT; ++p) {
            for (int f = 0; f < 8; ++f)
                g_character_frames[p][f] = solid_image(4, 4, frame_color(p, f));
        }
    }
};

struct IconCase {
    int player;
    int32_t lives;
    int shown;
    int first_x, step;
    int frame;  // at walk phase 1
};

TEST_F(PicturePlayers, AtMostTenLifeIcons) {
    make_sheets();
    const IconCase cases[] = {
        {0, 12, 10, 10, 10, 5}, {1, 3, 3, 190, 10, 5}, {2, 10, 10, 450, -10, 1},
        {3, 1, 1, 630, -10, 1}, {1, 0, 0, 190, 10, 5}, {2, -1, 0, 450, -10, 1},
    };
    g_frame = 6 * 5;  // walk phase 1
    for (const IconCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "player " << c.player << " lives " << c.lives);
        for (Player& p : g_players) p.lives = -1, p.in_play = 0;
        Player& p = g_players[c.player];
        p.in_play = 1;
        p.lives = c.lives;
        p.y = 300;
        p.x = 320;
        draw();
        for (int n = 0; n < 11; ++n) {
            int x = c.first_x + c.step * n;
            uint32_t want = n < c.shown ? frame_color(c.player, c.frame) : PICTURE_BLACK;
            EXPECT_EQ(hex(at(x, 10)), hex(want)) << "icon " << n;
        }
    }
}

struct BlinkCase {
    int32_t battle_type;
    int32_t frame;
    uint8_t invincible;
    bool shown;
};

TEST_F(PicturePlayers, InvinciblePlayersBlinkButTheirTagsDoNot) {
    make_sheets();
    const uint32_t tag = rgb(250, 250, 0);
    g_tag_images[0] = solid_image(8, 4, tag);
    const BlinkCase cases[] = {
        {BATTLE_FAST, 8, 1, true},
        {BATTLE_FAST, 9, 1, true},
        {BATTLE_FAST, 10, 1, false},
        {BATTLE_FAST, 11, 1, false},
        {BATTLE_FAST_NO_WEAPONS, 12, 1, true},
        {BATTLE_FAST_NO_WEAPONS, 14, 1, false},
        {BATTLE_NORMAL, 8, 1, true},
        {BATTLE_NORMAL, 9, 1, false},
        {BATTLE_NO_WEAPONS, 10, 1, true},
        {BATTLE_NO_WEAPONS, 11, 1, false},
        {BATTLE_NORMAL, 9, 0, true},
        {BATTLE_FAST, 10, 0, true},
    };
    Player& p = g_players[0];
    p.in_play = 1;
    p.lives = 1;
    p.x = 320;
    p.y = 240;
    p.facing = 1;
    p.held_weapon = NO_WEAPON;
    for (const BlinkCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.battle_type << " frame " << c.frame);
        g_battle_type = c.battle_type;
        g_frame = c.frame;
        p.invincible = c.invincible;
        draw();
        // Walk phase (frame / 6) mod 4, facing right.
        uint32_t body = frame_color(0, (c.frame / 6) % 4 + 4);
        EXPECT_EQ(hex(at(320, 240)), hex(c.shown ? body : PICTURE_BLACK));
        EXPECT_EQ(hex(at(320, 219)), hex(tag));
    }
}

TEST_F(PicturePlayers, HeldWeaponShowsOnlyAsTheBubbleRoundItsHolder) {
    make_sheets();
    const uint32_t bubble = rgb(0, 0, 250);
    g_weapon_images[7] = solid_image(32, 40, bubble);
    g_weapon_images[WEAPON_BOMB] = solid_image(8, 8, rgb(250, 0, 0));
    g_frame = 0;
    Player& p = g_players[0];
    p.in_play = 1;
    p.lives = 1;
    p.x = 320;
    p.y = 240;
    p.facing = 0;
    p.held_weapon = WEAPON_BOMB;
    Weapon& w = g_weapons[0];
    w.exists = 1;
    w.owner = 0;
    w.fired = 0;
    w.kind = WEAPON_BOMB;
    w.x = 100;
    w.y = 100;
    draw();
    EXPECT_EQ(hex(at(100, 100)), hex(PICTURE_BLACK));  // the carried bomb
    // The bubble's point (16, 20) sits on the player, at 1.5 times; drawn twice in alpha 160
    // over black: 250 x a, then 250 x a + 156 x (1 - a).
    EXPECT_TRUE(near(at(320 + 20, 240 + 25), rgb(0, 0, 215))) << hex(at(340, 265));
    EXPECT_TRUE(near(at(320 - 20, 240 - 25), rgb(0, 0, 215))) << hex(at(300, 215));
    EXPECT_EQ(hex(at(320 - 26, 240)), hex(PICTURE_BLACK));
    EXPECT_EQ(hex(at(320, 240)), hex(frame_color(0, 0)));
    // Empty-handed, no bubble.
    p.held_weapon = NO_WEAPON;
    draw();
    EXPECT_EQ(hex(at(340, 265)), hex(PICTURE_BLACK));
}

struct ArrowSpot {
    int x, y;
    uint32_t color;
};
struct ArrowCase {
    int32_t px, py;
    int spots;
    ArrowSpot spot[4];
};

const uint32_t ARROW_TOP = rgb(255, 0, 0);
const uint32_t ARROW_BOTTOM = rgb(0, 0, 255);

// The arrow's top half is red and its bottom half blue, so each turn shows.
TEST_F(PictureTest, OffScreenArrowsPointAtPlayersOutside) {
    g_arrow_image = two_tone_image(8, 8, ARROW_TOP, ARROW_BOTTOM);
    const ArrowCase cases[] = {
        {640, 100, 0, {}},  // on the screen's last column: none
        {641, 100, 2, {{626, 100, ARROW_TOP}, {621, 100, ARROW_BOTTOM}}},  // quarter turn right
        {-5, 100, 2, {{13, 100, ARROW_TOP}, {18, 100, ARROW_BOTTOM}}},     // quarter turn left
        {100, -5, 2, {{100, 13, ARROW_TOP}, {100, 18, ARROW_BOTTOM}}},     // upright at the top
        {700, -5, 2, {{626, 14, ARROW_TOP}, {622, 18, ARROW_BOTTOM}}},     // eighth turn right
        {-1,
         -1,
         4,
         {{1, 13, ARROW_TOP}, {1, 18, ARROW_BOTTOM}, {14, 14, ARROW_TOP}, {18, 18, ARROW_BOTTOM}}},
        {300, 500, 0, {}},  // below the screen: none
        {300, 240, 0, {}},  // on the screen: none
    };
    Player& p = g_players[2];
    for (const ArrowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "player at " << c.px << ", " << c.py);
        p.lives = 1;  // not joined: only the arrow layer draws him
        p.x = c.px;
        p.y = c.py;
        draw();
        if (c.spots == 0) {
            EXPECT_EQ(lit_count(), 0);
        }
        for (int i = 0; i < c.spots; ++i) {
            const ArrowSpot& s = c.spot[i];
            EXPECT_EQ(hex(at(s.x, s.y)), hex(s.color)) << "at " << s.x << ", " << s.y;
        }
    }
    // No lives, no arrow.
    p.lives = 0;
    p.x = 641;
    draw();
    EXPECT_EQ(lit_count(), 0);
}

struct TimeCase {
    int32_t limit, frame;
    const char* text;  // null: no time shown
};

TEST_F(PictureTest, RemainingTime) {
    const TimeCase cases[] = {
        {3600, 0, "1:00"},      {3600, 1, "0:59"}, {3600, 3600, "0:00"}, {36000, 0, "10:00"},
        {36000, 33401, "0:43"}, {-1, 0, nullptr},  {-1, 5000, nullptr},
    };
    std::vector<uint32_t> expected(pixels_.size());
    for (const TimeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit << " frame " << c.frame);
        g_time_limit = c.limit;
        g_frame = c.frame;
        gfx_clear_screen();
        if (c.text) {
            unsigned white = gfx_make_color(255, 255, 255);
            text_draw_format(290, 40, white, "残り時間");
            text_draw_format(320, 55, white, "%s", c.text);
        }
        ASSERT_TRUE(kit_test_read_back_buffer(expected.data()));
        draw();
        if (c.text) {
            ASSERT_GT(lit_count(), 0) << "no font to draw with";
            EXPECT_TRUE(pixels_ == expected);
        } else {
            EXPECT_EQ(lit_count(), 0);
        }
    }
}

}  // namespace
}  // namespace picture
