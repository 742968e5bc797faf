// The stage select: the carousel turns, the random turn, going back, and the
// same-frame combinations with decide.
#include <gtest/gtest.h>

#include "menu_test_input.h"
#include "menu_test_stage_dir.h"
#include "shell/random.h"
#include "shell/scenes.h"

namespace {

// Each test starts in the stage select scene with both players in play, the menu tune playing and
// the game's generator seeded with 12345, so random turns repeat from run to run.
class ScreenStageSelect : public ::testing::Test {
   protected:
    // The loop tests call SetUp again to restore this start between cases, and they pair it with
    // input.release_all() so that keys held in the last case do not carry over.
    void SetUp() override {
        reset_menu_state();
        g_scene = SCENE_STAGE_SELECT;
        g_players[0].in_play = 1;
        g_players[1].in_play = 1;
        g_music_state = MUSIC_PLAYING;
        game_set_rand_state(12345);
    }
    // One call is one frame: input is polled first, so the scene sees the keys set since the
    // previous frame.
    void frame() {
        input.poll();
        stage_select_scene();
    }
    KitInput input;
    StageDir stage_dir;
};

// Card 9 is the back card. Right from 9 wraps to 0 and left from 0 wraps to 9. Zeroing
// g_repeat_delay lets the second turn act in the very next frame, and that turn comes from pad 3,
// so a pad can turn the carousel as well as the keyboard.
TEST_F(ScreenStageSelect, TurnsWrapThroughTheBackCard) {
    g_stage = 9;
    input.key(KEY_RIGHT);
    frame();
    EXPECT_EQ(g_stage, 0);
    g_repeat_delay = 0;
    input.release_all();
    input.pad(3, PAD_LEFT);
    frame();
    EXPECT_EQ(g_stage, 9);
}

// With right and left held together, the stage only goes up, so right wins. It moves in frames 0,
// 10 and 20 and holds in between: a new press acts at once and a held one repeats every tenth
// frame.
TEST_F(ScreenStageSelect, HeldTurnActsAtOnceThenEveryTenthFrameAndRightWins) {
    input.key(KEY_RIGHT);
    input.key(KEY_LEFT);
    int stages[21];
    for (int f = 0; f < 21; ++f) {
        frame();
        stages[f] = g_stage;
    }
    EXPECT_EQ(stages[0], 1);
    EXPECT_EQ(stages[9], 1);
    EXPECT_EQ(stages[10], 2);
    EXPECT_EQ(stages[19], 2);
    EXPECT_EQ(stages[20], 3);
}

// One frame's worth of held inputs, with the scene and stage expected after that frame.
struct CombinationCase {
    const char* name;
    int stage;
    bool right;
    bool decide;
    bool extra;
    bool back;
    int scene;
    int stage_after;  // -1: a random stage card 0-8
};

// The rows show that the turn is applied before decide. From 6, turn plus decide starts a battle
// on 7. From 8, it turns onto the back card, so decide goes to entry. Extra on the back card stays
// here and draws a random stage, while decide beats back on a card.
const CombinationCase COMBINATIONS[] = {
    {"decide on a card", 4, false, true, false, false, SCENE_BATTLE, 4},
    {"decide on the back card", 9, false, true, false, false, SCENE_ENTRY, 9},
    {"back from a card", 3, false, false, false, true, SCENE_ENTRY, 3},
    {"decide with extra on a card", 5, false, true, true, false, SCENE_BATTLE, 5},
    {"decide with extra on the back card", 9, false, true, true, false, SCENE_STAGE_SELECT, -1},
    {"decide with back on a card", 2, false, true, false, true, SCENE_BATTLE, 2},
    {"turn with decide", 6, true, true, false, false, SCENE_BATTLE, 7},
    {"turn onto the back card with decide", 8, true, true, false, false, SCENE_ENTRY, 9},
    {"extra alone", 9, false, false, true, false, SCENE_STAGE_SELECT, -1},
};

TEST_F(ScreenStageSelect, SameFrameCombinations) {
    ASSERT_TRUE(stage_dir.ok());
    for (const CombinationCase& c : COMBINATIONS) {
        SCOPED_TRACE(c.name);
        // SetUp also reseeds the generator, so each row that draws a random stage draws from the
        // same state.
        SetUp();
        input.release_all();
        g_stage = c.stage;
        if (c.right) input.key(KEY_RIGHT);
        if (c.decide) input.key(KEY_SPACE);
        if (c.extra) input.pad(1, PAD_BUTTON1);
        if (c.back) input.pad(2, PAD_BUTTON3);
        frame();
        EXPECT_EQ(g_scene, c.scene);
        if (c.stage_after >= 0) {
            EXPECT_EQ(g_stage, c.stage_after);
        } else {
            EXPECT_GE(g_stage, 0);
            EXPECT_LE(g_stage, 8);
        }
        // Only a battle start frees the menu tune.
        EXPECT_EQ(g_music_state, c.scene == SCENE_BATTLE ? MUSIC_UNLOADED : MUSIC_PLAYING);
    }
}

// R is pressed on even frames and up on odd ones, so each of the 100 presses is fresh and draws
// once. The check is that 100 draws reach every card from 0 to 8 and never reach 9.
TEST_F(ScreenStageSelect, RandomTurnNeverLandsOnTheBackCard) {
    bool seen[10] = {};
    for (int i = 0; i < 200; ++i) {
        input.key(KEY_R, i % 2 == 0);
        frame();
        seen[g_stage] = true;
    }
    EXPECT_FALSE(seen[9]);
    for (int s = 0; s < 9; ++s) EXPECT_TRUE(seen[s]) << s;
}

// The turn is one draw of the game's generator modulo 9, and a held R draws no more.
TEST_F(ScreenStageSelect, RandomTurnIsOneDrawModuloNine) {
    // The states 0 and 0xFFFFFFFF check that the step wraps in 32 bits. For state 0, next is
    // 2531011, (2531011 >> 16) & 0x7FFF is 38, and 38 % 9 gives stage 2.
    const uint32_t states[] = {0u, 1u, 12345u, 0x7FFF0000u, 0xFFFFFFFFu};
    for (uint32_t state : states) {
        SCOPED_TRACE(state);
        SetUp();
        input.release_all();
        g_stage = 9;
        game_set_rand_state(state);
        const uint32_t next = state * 214013u + 2531011u;
        const int draw = int((next >> 16) & 0x7FFF);
        input.key(KEY_R);
        frame();
        EXPECT_EQ(g_stage, draw % 9);
        EXPECT_EQ(game_rand_state(), next);
        frame();  // still held
        EXPECT_EQ(g_stage, draw % 9);
        EXPECT_EQ(game_rand_state(), next);
        EXPECT_EQ(g_scene, SCENE_STAGE_SELECT);
    }
}

// When Esc and Space are pressed in the same frame, the quit wins over the battle start.
TEST_F(ScreenStageSelect, EscOverridesTheBattleStart) {
    g_stage = 0;
    input.key(KEY_SPACE);
    input.key(KEY_ESC);
    frame();
    EXPECT_EQ(g_scene, SCENE_QUIT);
}

}  // namespace
