// The music across a whole round at the level of frames: passes of the frame loop
// (run_frame) through title, entry, options, stage select, a battle, the finish screen
// and the title again, with the other Parts' stop-and-free calls made where they make
// them (the stage select's battle start, the end of the battle, leaving the finish).
#include "music_fixtures.h"
#include "shell/game.h"
#include "shell/music.h"

using namespace sound_fixtures;
using namespace music_fixtures;

namespace {

// A game started as start_game leaves it (without the question and the assets).
class MusicFlowTest : public MusicTest {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        kit_test_use_injected_input(true);  // no key is down: every scene stays put
        kit_test_clear_input();
        ChangeWindowMode(1);
        ASSERT_EQ(sys_init(), 0);
        snd_startup();  // sys_init starts the sound layer; a second call does nothing
    }
    void TearDown() override {
        sys_end();
        kit_test_use_injected_input(false);
        MusicTest::TearDown();
    }

    // Runs n passes of the frame loop in the current scene, with a frame's worth of sound
    // mixed after each, and returns the sound of the last pass.
    std::vector<int16_t> frames(int n) {
        std::vector<int16_t> sound;
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(run_frame());
            sound = mix(735);
        }
        return sound;
    }
};

}  // namespace

TEST_F(MusicFlowTest, TitleBattleFinishTitle) {
    // The title, first frame after program start: the menu tune from its start.
    g_scene = SCENE_TITLE;
    EXPECT_TRUE(run_frame());
    const int menu = g_music_handle;
    ASSERT_GT(menu, 0);
    EXPECT_EQ(g_music_state, MUSIC_PLAYING);
    EXPECT_EQ(kit_test_sound_frames(menu), MENU_FRAMES);
    EXPECT_EQ(kit_test_sound_position(menu), 0);
    const std::vector<int16_t> menu_start = mix(2000);
    EXPECT_FALSE(all_silent(menu_start));
    frames(5);

    // Entry, options, entry, stage select, back to entry and the title: the menu tune
    // goes on without a break and is never loaded again.
    int position = kit_test_sound_position(menu);
    for (int scene : {SCENE_ENTRY, SCENE_OPTIONS, SCENE_ENTRY, SCENE_STAGE_SELECT, SCENE_ENTRY,
                      SCENE_TITLE, SCENE_ENTRY, SCENE_STAGE_SELECT}) {
        g_scene = scene;
        EXPECT_FALSE(all_silent(frames(4))) << scene;
        EXPECT_EQ(g_music_handle, menu) << scene;
        EXPECT_EQ(g_music_state, MUSIC_PLAYING) << scene;
        EXPECT_EQ(kit_test_sound_voices_playing(menu), 1) << scene;
        const int now = kit_test_sound_position(menu);
        EXPECT_EQ(now, (position + 4 * 735) % MENU_FRAMES) << scene;
        position = now;
    }

    // Battle start (Part 3.105): stop and free the menu tune, then the battle scene.
    stop_and_free_music();
    EXPECT_EQ(kit_test_sound_frames(menu), -1);
    EXPECT_TRUE(all_silent(mix(1000)));
    g_stage = 1;
    g_scene = SCENE_BATTLE;

    // The battle's first frame loads the stage's tune with its loop start and plays it.
    EXPECT_TRUE(run_frame());
    const int battle = g_music_handle;
    ASSERT_GT(battle, 0);
    EXPECT_NE(battle, menu);
    EXPECT_EQ(g_music_state, MUSIC_PLAYING);
    EXPECT_EQ(kit_test_sound_frames(battle), battle_frames(1));
    EXPECT_EQ(kit_test_sound_loop_frame(battle), loop_frame(1));  // 23800 ms
    EXPECT_EQ(kit_test_sound_position(battle), 0);
    EXPECT_FALSE(all_silent(frames(2)));
    EXPECT_EQ(g_music_handle, battle);
    // Played to its end, it goes on from the loop start.
    mix(battle_frames(1) - 2 * 735);
    EXPECT_EQ(kit_test_sound_position(battle), loop_frame(1));
    EXPECT_EQ(kit_test_sound_voices_playing(battle), 1);

    // End of the battle (Part 2.111): stop and free, then the finish screen.
    stop_and_free_music();
    g_scene = SCENE_FINISH;
    for (int i = 0; i < 60; ++i) {
        EXPECT_TRUE(run_frame());
        ASSERT_TRUE(all_silent(mix(735))) << "finish frame " << i;
        ASSERT_EQ(g_music_state, MUSIC_UNLOADED);
        ASSERT_EQ(g_music_handle, battle);  // the freed handle's value stays
    }
    EXPECT_EQ(kit_test_sound_frames(battle), -1);

    // Leaving the finish screen (Part 3.106): stop and free once more (nothing to do),
    // then the title, whose first frame loads the menu tune afresh from its start.
    EXPECT_EQ(snd_stop(g_music_handle), -1);
    stop_and_free_music();
    EXPECT_EQ(g_music_state, MUSIC_UNLOADED);
    g_scene = SCENE_TITLE;
    EXPECT_TRUE(run_frame());
    const int menu_again = g_music_handle;
    ASSERT_GT(menu_again, 0);
    EXPECT_NE(menu_again, menu);
    EXPECT_NE(menu_again, battle);
    EXPECT_EQ(kit_test_sound_frames(menu_again), MENU_FRAMES);
    EXPECT_EQ(kit_test_sound_position(menu_again), 0);
    EXPECT_EQ(mix(2000), menu_start);  // the same tune, from the same start

    // And the next battle loads its own tune afresh.
    stop_and_free_music();
    g_stage = 8;
    g_scene = SCENE_BATTLE;
    EXPECT_TRUE(run_frame());
    EXPECT_EQ(kit_test_sound_frames(g_music_handle), battle_frames(8));
    EXPECT_EQ(kit_test_sound_loop_frame(g_music_handle), loop_frame(8));  // 12085 ms
    EXPECT_EQ(g_music_state, MUSIC_PLAYING);
}

TEST_F(MusicFlowTest, LoopStartReachesUpdateMusicOnlyInTheBattle) {
    // The frame loop hands the stage's loop start over only in SCENE_BATTLE: a title
    // frame with g_stage 1 still gets the menu tune repeating whole.
    g_stage = 1;
    g_scene = SCENE_TITLE;
    EXPECT_TRUE(run_frame());
    EXPECT_EQ(kit_test_sound_frames(g_music_handle), MENU_FRAMES);
    EXPECT_EQ(kit_test_sound_loop_frame(g_music_handle), 0);
    // Stages 0, 6 and 7 repeat their battle tunes whole.
    for (int stage : {0, 6, 7, 3}) {
        stop_and_free_music();
        g_stage = stage;
        g_scene = SCENE_BATTLE;
        EXPECT_TRUE(run_frame());
        EXPECT_EQ(kit_test_sound_frames(g_music_handle), battle_frames(stage)) << stage;
        EXPECT_EQ(kit_test_sound_loop_frame(g_music_handle), loop_frame(stage)) << stage;
    }
}
