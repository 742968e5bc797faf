// The options screen frame by frame: cursor, value changes with the shared
// auto-repeat, and the normalisation of the three settings.
#include <gtest/gtest.h>

#include "menu_test_input.h"
#include "screens/menu_input.h"
#include "shell/scenes.h"

namespace {

class ScreenOptions : public ::testing::Test {
   protected:
    void SetUp() override {
        reset_menu_state();
        g_scene = SCENE_OPTIONS;
        g_option_cursor = 0;
    }
    void frame() {
        input.poll();
        options_scene();
    }
    KitInput input;
};

struct ChangeCase {
    const char* name;
    int row;
    int start;
    int direction_key;
    int expected;
};

// Returns a reference, so a test can both set and read the chosen row's setting; any row above 1
// maps to g_battle_type.
int32_t& setting(int row) {
    return row == 0 ? g_start_lives : row == 1 ? g_time_limit : g_battle_type;
}

// The time limit moves in steps of 3600, with -1 as no limit. Worked through: -1 plus 3600 is
// 3599, which normalises up to 3600; 3600 minus 3600 is 0, which normalises to -1. Lives stay
// within 1 to 10, and the battle type wraps over 0 to 3.
const ChangeCase CHANGE_CASES[] = {
    {"lives up", 0, 5, KEY_RIGHT, 6},
    {"lives stop at 10", 0, 10, KEY_RIGHT, 10},
    {"lives stop at 1", 0, 1, KEY_LEFT, 1},
    {"no limit to 1:00 (3599 made 3600)", 1, -1, KEY_RIGHT, 3600},
    {"1:00 to no limit (0 made -1)", 1, 3600, KEY_LEFT, -1},
    {"no limit stays", 1, -1, KEY_LEFT, -1},
    {"10:00 stays", 1, 36000, KEY_RIGHT, 36000},
    {"2:00 to 3:00", 1, 7200, KEY_RIGHT, 10800},
    {"type wraps forward", 2, 3, KEY_RIGHT, 0},
    {"type wraps back", 2, 0, KEY_LEFT, 3},
};

TEST_F(ScreenOptions, ChangesAndNormalisesTheSelectedSetting) {
    for (const ChangeCase& c : CHANGE_CASES) {
        SCOPED_TRACE(c.name);
        SetUp();
        g_option_cursor = c.row;
        setting(c.row) = c.start;
        input.release_all();
        input.key(c.direction_key);
        frame();
        EXPECT_EQ(setting(c.row), c.expected);
        // Every value press, even one clamped at its end, restarts the shared repeat delay.
        EXPECT_EQ(g_repeat_delay, MENU_REPEAT_FRAMES);
        EXPECT_EQ(g_scene, SCENE_OPTIONS);
    }
}

TEST_F(ScreenOptions, CursorWrapsAndShiftsTheSelectedRow) {
    input.key(KEY_UP);
    frame();
    EXPECT_EQ(g_option_cursor, 2);
    // The selected row is drawn at x 90 and the others at 110; moving up from row 0 wraps to row
    // 2.
    EXPECT_EQ(g_option_menu[2].x, 90);
    EXPECT_EQ(g_option_menu[0].x, 110);
    EXPECT_EQ(g_option_menu[1].x, 110);
    input.release_all();
    input.key(KEY_DOWN);
    // Clearing the delay lets the down press act on this frame instead of waiting out the repeat.
    g_repeat_delay = 0;
    frame();
    EXPECT_EQ(g_option_cursor, 0);
    EXPECT_EQ(g_option_menu[0].x, 90);
}

TEST_F(ScreenOptions, UpAndDownTogetherMoveDownEveryTenthFrame) {
    input.key(KEY_UP);
    input.key(KEY_DOWN);
    int moves = 0;
    int last = g_option_cursor;
    for (int f = 0; f < 21; ++f) {
        frame();
        if (g_option_cursor != last) {
            // With up and down both held, only down acts, and it then repeats every tenth frame.
            EXPECT_EQ(g_option_cursor, (last + 1) % 3);
            ++moves;
            last = g_option_cursor;
        }
    }
    EXPECT_EQ(moves, 3);  // frames 1, 11 and 21
}

TEST_F(ScreenOptions, RightAndLeftTogetherRaise) {
    input.key(KEY_RIGHT);
    input.key(KEY_LEFT);
    frame();
    // With both sides held, right wins, so lives go from 5 to 6.
    EXPECT_EQ(g_start_lives, 6);
}

// The cursor move takes the delay, so the value of the new row changes nine
// frames later and then every tenth, while the cursor stays.
TEST_F(ScreenOptions, CursorMoveThenHeldChange) {
    // Down and pad 1's right are held together from the first frame, so the cursor moves and the
    // value waits out the delay.
    input.key(KEY_DOWN);
    input.pad(0, PAD_RIGHT);
    int change_frames[4] = {};
    int changes = 0;
    int32_t last_limit = g_time_limit;
    for (int f = 1; f <= 30; ++f) {
        frame();
        EXPECT_EQ(g_option_cursor, 1) << "frame " << f;
        if (g_time_limit != last_limit && changes < 4) change_frames[changes++] = f;
        last_limit = g_time_limit;
    }
    EXPECT_EQ(g_start_lives, 5);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(change_frames[0], 10);
    EXPECT_EQ(change_frames[1], 20);
    EXPECT_EQ(change_frames[2], 30);
    // Three steps from no limit: 3600, then 7200, then 10800.
    EXPECT_EQ(g_time_limit, 3 * 3600);
}

// Normalising runs even on frames without input: 12 becomes 10, 0 becomes 1, 40000 becomes 36000.
TEST_F(ScreenOptions, NormalisesEveryFrameWithoutInput) {
    g_start_lives = 12;
    g_time_limit = 3599;
    frame();
    EXPECT_EQ(g_start_lives, 10);
    EXPECT_EQ(g_time_limit, 3600);
    g_start_lives = 0;
    g_time_limit = 0;
    frame();
    EXPECT_EQ(g_start_lives, 1);
    EXPECT_EQ(g_time_limit, -1);
    g_time_limit = 40000;
    frame();
    EXPECT_EQ(g_time_limit, 36000);
}

TEST_F(ScreenOptions, ExtraReturnsToEntryAndEscWins) {
    input.key(KEY_R);
    frame();
    EXPECT_EQ(g_scene, SCENE_ENTRY);
    SetUp();
    input.release_all();
    // The extra input is taken from any pad, here pad 4; with Esc in the same frame, quitting wins
    // over returning to entry.
    input.pad(3, PAD_BUTTON1);
    input.key(KEY_ESC);
    frame();
    EXPECT_EQ(g_scene, SCENE_QUIT);
}

}  // namespace
