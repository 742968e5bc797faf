// Across scenes: a press that opens a screen is never a press in it.
#include <gtest/gtest.h>

#include "menu_test_input.h"
#include "shell/game.h"
#include "shell/scenes.h"

namespace {

class FlowPress : public ::testing::Test {
   protected:
    void SetUp() override {
        reset_menu_state();
        g_title_phase = 1;
    }
    void frame() {
        input.poll();
        dispatch_scene();
    }
    KitInput input;
};

// Pad 1's button 2 decides on the title and is player 1's join on the entry screen.
TEST_F(FlowPress, TitlePressDoesNotJoinOnEntry) {
    input.pad(0, PAD_BUTTON2);
    frame();
    ASSERT_EQ(g_scene, SCENE_ENTRY);
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_EQ(g_players[0].in_play, 0);
    input.release_all();
    frame();
    input.pad(0, PAD_BUTTON2);
    frame();
    EXPECT_EQ(g_players[0].in_play, 1);
}

// R opens the options from the entry screen and closes them again.
TEST_F(FlowPress, ExtraHeldDoesNotCloseTheOptionsItOpened) {
    g_scene = SCENE_ENTRY;
    input.key(KEY_R);
    frame();
    ASSERT_EQ(g_scene, SCENE_OPTIONS);
    for (int f = 0; f < 5; ++f) frame();
    EXPECT_EQ(g_scene, SCENE_OPTIONS);
}

// The go-on press on the entry screen is not a decide on the first stage card.
TEST_F(FlowPress, GoOnPressDoesNotStartABattle) {
    g_scene = SCENE_ENTRY;
    g_players[0].in_play = 1;
    g_players[1].in_play = 1;
    input.pad(1, PAD_BUTTON2);
    frame();
    ASSERT_EQ(g_scene, SCENE_STAGE_SELECT);
    for (int f = 0; f < 3; ++f) frame();
    EXPECT_EQ(g_scene, SCENE_STAGE_SELECT);
}

// Back on the stage select is leave on the entry screen, for a joined player 3.
TEST_F(FlowPress, BackPressDoesNotLeaveOnEntry) {
    g_scene = SCENE_STAGE_SELECT;
    g_players[2].in_play = 1;
    g_players[3].in_play = 1;
    input.pad(2, PAD_BUTTON3);
    frame();
    ASSERT_EQ(g_scene, SCENE_ENTRY);
    frame();
    EXPECT_EQ(g_players[2].in_play, 1);
    EXPECT_EQ(g_scene, SCENE_ENTRY);
}

}  // namespace
