// The entry screen: joining, leaving and going on, frame by frame.
#include <gtest/gtest.h>

#include "menu_test_input.h"
#include "shell/scenes.h"

namespace {

class ScreenEntry : public ::testing::Test {
   protected:
    void SetUp() override {
        reset_menu_state();
        g_scene = SCENE_ENTRY;
    }
    void frame() {
        input.poll();
        entry_scene();
    }
    // One frame with these inputs pressed, then a frame with everything let go.
    void press_and_release() {
        frame();
        input.release_all();
        frame();
    }
    void join(int player) { g_players[player].in_play = 1; }
    KitInput input;
};

struct JoinCase {
    const char* name;
    int key;  // -1: the player's pad
    int player;
};

TEST_F(ScreenEntry, EachPlayerJoinsAndLeavesWithHisOwnInputsSilently) {
    const JoinCase joins[] = {{"pad 1", -1, 0}, {"pad 2", -1, 1}, {"pad 3", -1, 2},
                              {"A", KEY_A, 2},  {"pad 4", -1, 3}, {"period", KEY_PERIOD, 3}};
    for (const JoinCase& c : joins) {
        SCOPED_TRACE(c.name);
        SetUp();
        join(c.player == 0 ? 1 : 0);  // somebody else is already in
        if (c.key >= 0) {
            input.key(c.key);
        } else {
            input.pad(c.player, PAD_BUTTON2);
        }
        press_and_release();
        EXPECT_EQ(g_players[c.player].in_play, 1);
        EXPECT_EQ(g_scene, SCENE_ENTRY);
        int leave_key = c.key == KEY_A ? KEY_S : c.key == KEY_PERIOD ? KEY_SLASH : -1;
        if (leave_key >= 0) {
            input.key(leave_key);
        } else {
            input.pad(c.player, PAD_BUTTON3);
        }
        press_and_release();
        EXPECT_EQ(g_players[c.player].in_play, 0);
        EXPECT_EQ(g_scene, SCENE_ENTRY);
    }
}

TEST_F(ScreenEntry, InputsThatDoNotJoin) {
    input.key(KEY_SPACE);
    input.key(0x1C);  // Return
    input.pad(1, PAD_BUTTON4);
    frame();
    for (const Player& p : g_players) EXPECT_EQ(p.in_play, 0);
    EXPECT_EQ(g_scene, SCENE_ENTRY);
}

TEST_F(ScreenEntry, GoesOnOnlyWithTwoJoinedBeforeThisFrame) {
    join(0);
    // Player 2 joins and player 1 presses in the same frame: counted from the next frame.
    input.pad(0, PAD_BUTTON2);
    input.pad(1, PAD_BUTTON2);
    press_and_release();
    EXPECT_EQ(g_players[1].in_play, 1);
    EXPECT_EQ(g_scene, SCENE_ENTRY);
    input.pad(1, PAD_BUTTON2);
    frame();
    EXPECT_EQ(g_scene, SCENE_STAGE_SELECT);
}

TEST_F(ScreenEntry, JoinedAloneGoesNowhere) {
    join(2);
    input.key(KEY_A);
    frame();
    EXPECT_EQ(g_scene, SCENE_ENTRY);
    EXPECT_EQ(g_players[2].in_play, 1);
}

TEST_F(ScreenEntry, LeaveWithoutJoiningReturnsToTitleKeepingTheOthers) {
    join(0);
    join(1);
    input.key(KEY_SLASH);
    frame();
    EXPECT_EQ(g_scene, SCENE_TITLE);
    EXPECT_EQ(g_players[0].in_play, 1);
    EXPECT_EQ(g_players[1].in_play, 1);
}

TEST_F(ScreenEntry, ExtraOpensOptionsOnTheFirstRowAndEscComesLast) {
    g_option_cursor = 2;
    input.key(KEY_R);
    frame();
    EXPECT_EQ(g_scene, SCENE_OPTIONS);
    EXPECT_EQ(g_option_cursor, 0);

    // The last write stands: going on, then the extra input, then Esc.
    SetUp();
    join(0);
    join(1);
    input.pad(0, PAD_BUTTON2);
    input.pad(2, PAD_BUTTON1);
    frame();
    EXPECT_EQ(g_scene, SCENE_OPTIONS);
    input.release_all();
    frame();
    input.pad(0, PAD_BUTTON2);
    input.key(KEY_ESC);
    frame();
    EXPECT_EQ(g_scene, SCENE_QUIT);
}

TEST_F(ScreenEntry, AnimationCounterAndRepeatDelay) {
    g_frame = 22;
    g_repeat_delay = 4;
    frame();
    EXPECT_EQ(g_frame, 23);
    EXPECT_EQ(g_repeat_delay, 3);
    frame();
    EXPECT_EQ(g_frame, 0);
    g_frame = 95;  // as the title may leave it: counts on
    frame();
    EXPECT_EQ(g_frame, 96);
}

}  // namespace
