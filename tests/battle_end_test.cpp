// End of battle: knock-out and time-limit ends (also both in one step), and the battle
// scene's one or two steps per frame with its Esc test.
#include <gtest/gtest.h>

#include "battle/setup.h"
#include "battle/step.h"
#include "battle_fixture.h"
#include "shell/scenes.h"

namespace {

class BattleEnd : public BattleFixture {
   protected:
    void SetUp() override {
        BattleFixture::SetUp();
        g_stage = 0;
        battle_set_row(10, TILE_BLOCK);  // a floor, so nobody falls out meanwhile
        init_battle();
        for (int p = 0; p < PLAYER_COUNT; ++p) g_players[p].in_play = 1;
        g_scene = SCENE_BATTLE;
        g_music_state = MUSIC_PLAYING;
    }
};

struct EndCase {
    const char* name;
    int32_t lives[PLAYER_COUNT];
    int32_t frame;
    int32_t limit;
    int want_runs;
};

TEST_F(BattleEnd, EndChecks) {
    const EndCase cases[] = {
        {"two left", {3, -1, 2, -1}, 50, -1, 0},
        {"one left", {3, -1, -1, -1}, 50, -1, 1},
        {"none left", {0, -1, -1, -1}, 50, -1, 1},
        {"time limit reached", {3, 3, 3, 3}, 3599, 3600, 1},
        {"time limit not yet", {3, 3, 3, 3}, 3598, 3600, 0},
        {"both in one step", {3, -1, -1, -1}, 3599, 3600, 2},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (int p = 0; p < PLAYER_COUNT; ++p) g_players[p].lives = c.lives[p];
        g_frame = c.frame;
        g_time_limit = c.limit;
        EXPECT_EQ(check_battle_end(), c.want_runs);
        EXPECT_EQ(g_frame, c.frame + 1);
        EXPECT_EQ(g_scene, c.want_runs > 0 ? SCENE_FINISH : SCENE_BATTLE);
        EXPECT_EQ(g_music_state, c.want_runs > 0 ? MUSIC_UNLOADED : MUSIC_PLAYING);
    }
}

TEST_F(BattleEnd, TwoJoinedPlayersEndWhenOneIsOut) {
    g_players[2].in_play = 0;
    g_players[3].in_play = 0;
    battle_scene();
    EXPECT_EQ(g_scene, SCENE_BATTLE);  // slots 2 and 3 are out now: two of four
    EXPECT_EQ(g_players[2].lives, -1);
    g_players[1].lives = 0;  // his last life went this step
    battle_scene();
    EXPECT_EQ(g_scene, SCENE_FINISH);
    EXPECT_EQ(g_frame, 2);
}

struct SceneCase {
    const char* name;
    int type;
    int32_t limit;
    int32_t joined;  // slots 0 .. joined-1 take part
    int32_t want_frame;
    int want_scene;
};

TEST_F(BattleEnd, OneOrTwoStepsPerFrame) {
    const SceneCase cases[] = {
        {"normal", BATTLE_NORMAL, -1, 4, 1, SCENE_BATTLE},
        {"fast", BATTLE_FAST, -1, 4, 2, SCENE_BATTLE},
        {"fast without weapons", BATTLE_FAST_NO_WEAPONS, -1, 4, 2, SCENE_BATTLE},
        {"no weapons is not fast", BATTLE_NO_WEAPONS, -1, 4, 1, SCENE_BATTLE},
        // Three slots out after the first step: no second step.
        {"fast, knocked out", BATTLE_FAST, -1, 1, 1, SCENE_FINISH},
        // The first step reaches the limit; the second still runs in full.
        {"fast, time limit", BATTLE_FAST, 1, 4, 2, SCENE_FINISH},
    };
    for (const SceneCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        g_battle_type = c.type;
        g_time_limit = c.limit;
        for (int p = c.joined; p < PLAYER_COUNT; ++p) g_players[p].in_play = 0;
        battle_scene();
        EXPECT_EQ(g_frame, c.want_frame);
        EXPECT_EQ(g_scene, c.want_scene);
    }
}

TEST_F(BattleEnd, BothStepsOfAFastFrameSeeTheSamePress) {
    // Falling onto the floor (row 10, pixels 320-351) in the air when the press comes:
    // the first step lands him, and in a fast battle the second step's jump uses it.
    for (int type : {BATTLE_NORMAL, BATTLE_FAST}) {
        SetUp();
        g_battle_type = type;
        g_players[0].y = 305;
        g_players[0].airborne = 1;
        g_players[0].vy = 2.0;
        g_pad_frames[0][PAD_BUTTON2] = 1;
        battle_scene();
        if (type == BATTLE_FAST) {
            EXPECT_NEAR(g_players[0].vy, -6.83, 1e-12);
            EXPECT_EQ(g_players[0].airborne, 1);
        } else {
            EXPECT_EQ(g_players[0].vy, 0.0);
            EXPECT_EQ(g_players[0].airborne, 0);
        }
    }
}

TEST_F(BattleEnd, EscQuitsEvenWhenTheBattleJustEnded) {
    for (int p = 1; p < PLAYER_COUNT; ++p) g_players[p].in_play = 0;
    g_key_frames[KEY_ESC] = 1;
    battle_scene();
    EXPECT_EQ(g_scene, SCENE_QUIT);
    // A held Esc does not quit.
    SetUp();
    g_key_frames[KEY_ESC] = 2;
    battle_scene();
    EXPECT_EQ(g_scene, SCENE_BATTLE);
}

}  // namespace
