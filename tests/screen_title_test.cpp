// The title screen: the intro flash once per run and the walker of the title picture.
#include <gtest/gtest.h>

#include "menu_test_input.h"
#include "shell/scenes.h"

namespace {

// Each test starts from reset_menu_state(); a frame polls input and then runs the title scene
// once.
class ScreenTitle : public ::testing::Test {
   protected:
    void SetUp() override { reset_menu_state(); }
    void frame() {
        input.poll();
        title_scene();
    }
    KitInput input;
};

// During the flash, phase 0, g_frame counts 1 to 99 and the walker's x stays at 320. The hundredth
// frame ends the flash, sets phase 1 and puts the walker at -32, off the left edge.
TEST_F(ScreenTitle, FlashLastsOneHundredFramesThenTheWalkerStartsOffScreen) {
    for (int f = 1; f < 100; ++f) {
        frame();
        ASSERT_EQ(g_title_phase, 0) << "frame " << f;
        ASSERT_EQ(g_frame, f);
    }
    EXPECT_EQ(g_players[0].x, 320);  // untouched during the flash
    frame();
    EXPECT_EQ(g_title_phase, 1);
    EXPECT_EQ(g_players[0].x, -32);
    // First picture frame: 100 becomes 0, the walker one pixel on.
    frame();
    EXPECT_EQ(g_frame, 0);
    EXPECT_EQ(g_players[0].x, -31);
    EXPECT_EQ(g_scene, SCENE_TITLE);
}

// Space in the flash jumps g_frame to 100 and the phase to 1 in that same frame. Only a later
// fresh press, after a release, opens the entry screen.
TEST_F(ScreenTitle, DecideEndsTheFlashButOpensNothing) {
    for (int f = 0; f < 10; ++f) frame();
    input.key(KEY_SPACE);
    frame();
    EXPECT_EQ(g_frame, 100);
    EXPECT_EQ(g_title_phase, 1);
    EXPECT_EQ(g_scene, SCENE_TITLE);
    // Still held: the same press does not go on to the entry screen.
    frame();
    EXPECT_EQ(g_scene, SCENE_TITLE);
    input.release_all();
    frame();
    input.key(KEY_SPACE);
    frame();
    EXPECT_EQ(g_scene, SCENE_ENTRY);
}

TEST_F(ScreenTitle, WalkerAndCounterCarryOnFromWhatOtherScenesLeft) {
    struct Case {
        int frame_before;
        int x_before;
        int frame_after;
        int x_after;
    };
    // The rows show the limits. The counter steps by one, and at 95 or more (95, 3600) it becomes
    // 0. The walker moves one pixel per frame, and once x is 672 or more (672, 900) it restarts at
    // -32.
    const Case cases[] = {
        {0, 100, 1, 101},    {94, 0, 95, 1},     {95, 0, 0, 1},
        {3600, 640, 0, 641},  // back from a battle
        {10, 671, 11, 672},  {10, 672, 11, -32}, {10, 900, 11, -32},
    };
    for (const Case& c : cases) {
        SetUp();
        g_title_phase = 1;
        g_frame = c.frame_before;
        g_players[0].x = c.x_before;
        frame();
        EXPECT_EQ(g_frame, c.frame_after) << c.frame_before;
        EXPECT_EQ(g_players[0].x, c.x_after) << c.x_before;
    }
}

// A pad's button 2 decides as well as Space. Deciding clears the enemy and weapon tables. The
// second half shows that with Esc in the same frame the tables are still cleared, even though the
// scene goes to quit.
TEST_F(ScreenTitle, DecideClearsTheBattleTablesAndEscStillQuits) {
    g_title_phase = 1;
    g_enemies[7].active = 1;
    g_weapons[19].exists = 1;
    input.pad(1, PAD_BUTTON2);
    frame();
    EXPECT_EQ(g_scene, SCENE_ENTRY);
    EXPECT_EQ(g_enemies[7].active, 0);
    EXPECT_EQ(g_weapons[19].exists, 0);

    SetUp();
    g_title_phase = 1;
    g_enemies[0].x = 5;
    input.key(KEY_SPACE);
    input.key(KEY_ESC);
    frame();
    EXPECT_EQ(g_scene, SCENE_QUIT);
    EXPECT_EQ(g_enemies[0].x, 0);
}

// Esc quits in phase 0 too, before the flash has ended.
TEST_F(ScreenTitle, EscQuitsDuringTheFlash) {
    input.key(KEY_ESC);
    frame();
    EXPECT_EQ(g_scene, SCENE_QUIT);
}

}  // namespace
