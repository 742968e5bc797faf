// The help and high-score pages: where decide leads, and Esc last.
#include <gtest/gtest.h>

#include "menu_test_input.h"
#include "shell/game.h"
#include "shell/scenes.h"

namespace {

class ScreenHelp : public ::testing::Test {
   protected:
    void SetUp() override { reset_menu_state(); }
    // dispatch_scene picks the screen from g_scene, so one fixture covers all three pages.
    void frame() {
        input.poll();
        dispatch_scene();
    }
    KitInput input;
};

TEST_F(ScreenHelp, DecideTurnsThePages) {
    struct Case {
        int scene;
        int next;
    };
    const Case cases[] = {{SCENE_RULES_HELP, SCENE_GIMMICK_HELP},
                          {SCENE_GIMMICK_HELP, SCENE_TITLE},
                          {SCENE_RANKING, SCENE_TITLE}};
    for (const Case& c : cases) {
        SetUp();
        // The KitInput object outlives SetUp, so it is cleared to keep the first frame quiet.
        input.release_all();
        g_scene = c.scene;
        frame();
        EXPECT_EQ(g_scene, c.scene);
        // The first frame with nothing pressed must leave the page unchanged; only then does a new
        // press from pad 3 turn it.
        input.pad(2, PAD_BUTTON2);
        frame();
        EXPECT_EQ(g_scene, c.next);
    }
}

TEST_F(ScreenHelp, HeldDecideTurnsOnlyOnePage) {
    g_scene = SCENE_RULES_HELP;
    input.key(KEY_SPACE);
    // Space stays held over four frames, but only the first frame counts as a press.
    for (int f = 0; f < 4; ++f) frame();
    EXPECT_EQ(g_scene, SCENE_GIMMICK_HELP);
}

TEST_F(ScreenHelp, EscWinsOverDecide) {
    for (int scene : {SCENE_RULES_HELP, SCENE_GIMMICK_HELP, SCENE_RANKING}) {
        SetUp();
        g_scene = scene;
        input.key(KEY_SPACE);
        input.key(KEY_ESC);
        input.poll();
        dispatch_scene();
        EXPECT_EQ(g_scene, SCENE_QUIT);
        // Released so the next scene in the loop starts without held keys.
        input.release_all();
    }
}

}  // namespace
