// Part 1.104: update_music's three states, the stop-and-free sequence and which tune
// each scene loads.
#include "music_fixtures.h"
#include "shell/music.h"

using namespace sound_fixtures;
using namespace music_fixtures;

namespace {

// One frame's music update as the frame loop makes it (Part 1.101, step 4).
void frame_update() {
    const bool battle = g_scene == SCENE_BATTLE && g_stage >= 0 && g_stage < STAGE_COUNT;
    update_music(g_music_handle, g_music_state, battle ? g_music_loop_ms[g_stage] : 0);
}

}  // namespace

TEST_F(MusicTest, UnloadedOnTheTitleLoadsAndPlaysTheMenuTuneInOneCall) {
    ASSERT_EQ(g_music_state, MUSIC_UNLOADED);
    g_scene = SCENE_TITLE;
    frame_update();
    EXPECT_EQ(g_music_state, MUSIC_PLAYING);  // through MUSIC_LOADED within the call
    ASSERT_GT(g_music_handle, 0);
    EXPECT_EQ(kit_test_sound_frames(g_music_handle), MENU_FRAMES);
    EXPECT_EQ(kit_test_sound_loop_frame(g_music_handle), 0);  // repeats whole
    EXPECT_EQ(kit_test_sound_voices_playing(g_music_handle), 1);
    EXPECT_EQ(kit_test_sound_position(g_music_handle), 0);  // from its start
    EXPECT_FALSE(all_silent(mix(2000)));
    // It loops: past its end it is still playing, from the start again.
    mix(MENU_FRAMES - 2000);
    EXPECT_EQ(kit_test_sound_position(g_music_handle), 0);
    EXPECT_EQ(kit_test_sound_voices_playing(g_music_handle), 1);
}

TEST_F(MusicTest, UnloadedInABattleLoadsTheStagesTuneWithItsLoopStart) {
    for (int stage = 0; stage < STAGE_COUNT; ++stage) {
        g_scene = SCENE_BATTLE;
        g_stage = stage;
        frame_update();
        EXPECT_EQ(g_music_state, MUSIC_PLAYING) << stage;
        ASSERT_GT(g_music_handle, 0) << stage;
        EXPECT_EQ(kit_test_sound_frames(g_music_handle), battle_frames(stage)) << stage;
        // rate x ms / 1000, rounded down: 0 for stages 0, 6 and 7 (the whole repeats).
        EXPECT_EQ(kit_test_sound_loop_frame(g_music_handle), loop_frame(stage)) << stage;
        EXPECT_EQ(kit_test_sound_position(g_music_handle), 0) << stage;
        stop_and_free_music();
        EXPECT_EQ(g_music_state, MUSIC_UNLOADED);
    }
    EXPECT_EQ(loop_frame(1), 1049580);
    EXPECT_EQ(loop_frame(3), 230775);  // 44100 x 5233 / 1000 = 230775.3
}

TEST_F(MusicTest, ABattleTuneGoesOnFromItsLoopStartAtItsEnd) {
    g_scene = SCENE_BATTLE;
    g_stage = 2;  // 6300 ms
    frame_update();
    ASSERT_GT(g_music_handle, 0);
    const std::vector<int16_t> first = mix(battle_frames(2));
    EXPECT_EQ(kit_test_sound_position(g_music_handle), loop_frame(2));
    // The second time round starts with the samples at the loop start.
    const std::vector<int16_t> again = mix(battle_frames(2) - loop_frame(2));
    ASSERT_EQ(again.size(), first.size() - size_t(loop_frame(2)) * 2);
    EXPECT_TRUE(std::equal(again.begin(), again.end(), first.begin() + long(loop_frame(2)) * 2));
    EXPECT_EQ(kit_test_sound_position(g_music_handle), loop_frame(2));
}

TEST_F(MusicTest, EveryOtherSceneLoadsNothing) {
    for (int scene : {SCENE_ENTRY, SCENE_OPTIONS, SCENE_STAGE_SELECT, SCENE_FINISH, SCENE_RULES_HELP,
                      SCENE_GIMMICK_HELP, SCENE_NET_MENU, SCENE_NET_CONNECT, SCENE_NET_LISTEN,
                      SCENE_NET_CLIENT, SCENE_RANKING, SCENE_QUIT, 4, 99, -1}) {
        g_scene = scene;
        for (int frame = 0; frame < 3; ++frame) frame_update();
        EXPECT_EQ(g_music_state, MUSIC_UNLOADED) << scene;
        EXPECT_EQ(g_music_handle, 0) << scene;
    }
    // The battle scene with the back card (stage 9) has no tune either.
    g_scene = SCENE_BATTLE;
    g_stage = 9;
    update_music(g_music_handle, g_music_state, 0);
    EXPECT_EQ(g_music_state, MUSIC_UNLOADED);
    EXPECT_EQ(g_music_handle, 0);
    EXPECT_TRUE(all_silent(mix(1000)));
}

TEST_F(MusicTest, LoadedStartsPlayingWithoutLoadingAgain) {
    const int handle = snd_load("sound/戦闘曲4.ogg", 3, -1);
    ASSERT_GT(handle, 0);
    g_music_handle = handle;
    g_music_state = MUSIC_LOADED;
    g_scene = SCENE_ENTRY;  // a scene without a tune: LOADED plays all the same
    frame_update();
    EXPECT_EQ(g_music_state, MUSIC_PLAYING);
    EXPECT_EQ(g_music_handle, handle);
    EXPECT_EQ(kit_test_sound_voices_playing(handle), 1);
}

TEST_F(MusicTest, PlayingDoesNothing) {
    g_scene = SCENE_TITLE;
    frame_update();
    const int handle = g_music_handle;
    ASSERT_GT(handle, 0);
    for (int frame = 0; frame < 120; ++frame) {
        mix(735);  // a frame's worth of sound
        frame_update();
        ASSERT_EQ(g_music_state, MUSIC_PLAYING);
        ASSERT_EQ(g_music_handle, handle);
        ASSERT_EQ(kit_test_sound_voices_playing(handle), 1);  // no second play
    }
    // 120 x 735 frames on, not restarted.
    EXPECT_EQ(kit_test_sound_position(handle), 120 * 735 % MENU_FRAMES);
}

TEST_F(MusicTest, TheStateAndHandleGivenAreTheOnesUsed) {
    int32_t handle = 0;
    int32_t state = MUSIC_UNLOADED;
    g_scene = SCENE_TITLE;
    update_music(handle, state, 0);
    EXPECT_EQ(state, MUSIC_PLAYING);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(g_music_state, MUSIC_UNLOADED);
    EXPECT_EQ(g_music_handle, 0);
}

TEST_F(MusicTest, StopAndFreeSilencesFreesAndKeepsTheHandleValue) {
    g_scene = SCENE_TITLE;
    frame_update();
    const int handle = g_music_handle;
    ASSERT_GT(handle, 0);
    EXPECT_FALSE(all_silent(mix(1000)));
    stop_and_free_music();
    EXPECT_EQ(g_music_state, MUSIC_UNLOADED);
    EXPECT_EQ(g_music_handle, handle);  // left unchanged: it names no sound any more
    EXPECT_EQ(kit_test_sound_frames(handle), -1);
    EXPECT_TRUE(all_silent(mix(1000)));
    // Once more, as the finish screen does after the end of the battle: both kit calls
    // find a freed handle and do nothing.
    EXPECT_EQ(snd_stop(g_music_handle), -1);
    EXPECT_EQ(snd_delete(g_music_handle, 0), -1);
    stop_and_free_music();
    EXPECT_EQ(g_music_state, MUSIC_UNLOADED);
    EXPECT_EQ(g_music_handle, handle);
    // With the state UNLOADED again, the title loads the menu tune afresh.
    frame_update();
    EXPECT_EQ(g_music_state, MUSIC_PLAYING);
    EXPECT_NE(g_music_handle, handle);
    EXPECT_EQ(kit_test_sound_position(g_music_handle), 0);
}

TEST_F(MusicTest, StopAndFreeAtProgramStartDoesNothingHarmful) {
    // g_music_handle is 0: both kit calls do nothing; the state is UNLOADED.
    stop_and_free_music();
    EXPECT_EQ(g_music_state, MUSIC_UNLOADED);
    EXPECT_EQ(g_music_handle, 0);
}

TEST_F(MusicTest, AMissingTuneLeavesMinusOneAndTheSceneSilent) {
    const std::string empty = make_temp_dir("music-empty");
    ASSERT_FALSE(empty.empty());
    ASSERT_EQ(chdir(empty.c_str()), 0);
    g_scene = SCENE_TITLE;
    frame_update();
    EXPECT_EQ(g_music_handle, -1);
    EXPECT_EQ(g_music_state, MUSIC_PLAYING);  // all the same
    // No retry every frame: it stays silent until the next stop and free.
    for (int frame = 0; frame < 10; ++frame) frame_update();
    EXPECT_EQ(g_music_handle, -1);
    EXPECT_EQ(g_music_state, MUSIC_PLAYING);
    EXPECT_TRUE(all_silent(mix(1000)));
    stop_and_free_music();
    EXPECT_EQ(g_music_state, MUSIC_UNLOADED);
    remove_tree(empty);
}

TEST_F(MusicTest, QuittingInABattleLeavesTheTuneToTheKitsShutDown) {
    g_scene = SCENE_BATTLE;
    g_stage = 5;
    frame_update();
    const int handle = g_music_handle;
    ASSERT_GT(handle, 0);
    g_scene = SCENE_QUIT;
    frame_update();  // the quit pass updates the music first: nothing changes
    EXPECT_EQ(g_music_state, MUSIC_PLAYING);
    EXPECT_EQ(kit_test_sound_voices_playing(handle), 1);
    snd_shutdown();  // what sys_end does
    EXPECT_EQ(kit_test_sound_frames(handle), -1);
    EXPECT_EQ(snd_play(handle, SND_PLAY_LOOP, 1), -1);
}
