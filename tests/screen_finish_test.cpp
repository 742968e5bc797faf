// The finish screen: the winner rule and leaving for the title.
#include <gtest/gtest.h>

#include "menu_test_input.h"
#include "screens/finish_result.h"
#include "shell/scenes.h"

namespace {

class ScreenFinish : public ::testing::Test {
   protected:
    void SetUp() override {
        reset_menu_state();
        g_scene = SCENE_FINISH;
    }
    // Input is polled before the scene runs, so the scene sees this frame's presses and the ones
    // held from earlier frames.
    void frame() {
        input.poll();
        finish_scene();
    }
    void set_lives(int a, int b, int c, int d) {
        int lives[4] = {a, b, c, d};
        for (int i = 0; i < 4; ++i) g_players[i].lives = lives[i];
    }
    KitInput input;
};

struct WinnerCase {
    int lives[4];
    int kind;
    int player;
};

// Lives of -1 appear as the out players. The expected rule: the single highest lives count wins, a
// tie at the top is a draw, and all four at -1 gives nobody. For example, {2, 7, 6, 5} gives
// player 1.
const WinnerCase WINNER_CASES[] = {
    {{3, -1, -1, -1}, FINISH_WINNER, 0}, {{-1, -1, -1, 2}, FINISH_WINNER, 3},
    {{-1, 5, -1, 2}, FINISH_WINNER, 1},  {{3, 1, 3, -1}, FINISH_DRAW, -1},
    {{1, 1, -1, -1}, FINISH_DRAW, -1},   {{-1, 4, 2, 4}, FINISH_DRAW, -1},
    {{2, 7, 6, 5}, FINISH_WINNER, 1},    {{-1, -1, -1, -1}, FINISH_NOBODY, -1},
};

TEST_F(ScreenFinish, WinnerRule) {
    for (const WinnerCase& c : WINNER_CASES) {
        set_lives(c.lives[0], c.lives[1], c.lives[2], c.lives[3]);
        // finish_result is judged from the players' lives alone; no frame runs here.
        FinishResult r = finish_result();
        EXPECT_EQ(r.kind, c.kind) << c.lives[0] << " " << c.lives[1] << " " << c.lives[2] << " "
                                  << c.lives[3];
        EXPECT_EQ(r.player, c.player);
    }
}

TEST_F(ScreenFinish, DecideHeldFromTheBattleDoesNotLeave) {
    set_lives(2, -1, -1, -1);
    input.key(KEY_SPACE);
    // Polling 40 times without running the scene makes the Space press count as held, not new,
    // when the finish screen starts.
    for (int f = 0; f < 40; ++f) input.poll();  // held through the battle's last frames
    for (int f = 0; f < 5; ++f) frame();
    EXPECT_EQ(g_scene, SCENE_FINISH);
    input.release_all();
    // The release frame is needed before a fresh press from any pad, here pad 4's button, is taken
    // as decide.
    frame();
    input.pad(3, PAD_BUTTON2);
    frame();
    EXPECT_EQ(g_scene, SCENE_TITLE);
    EXPECT_EQ(g_music_state, MUSIC_UNLOADED);
}

TEST_F(ScreenFinish, DecideAndEscQuitAfterTheLeavingSteps) {
    g_music_state = MUSIC_PLAYING;
    input.key(KEY_SPACE);
    input.key(KEY_ESC);
    // Decide and Esc in one frame end in SCENE_QUIT with the music already unloaded.
    frame();
    EXPECT_EQ(g_scene, SCENE_QUIT);
    EXPECT_EQ(g_music_state, MUSIC_UNLOADED);
}

}  // namespace
