// Part 1.104: one tune at a time, loaded when none is loaded and the scene has one,
// decoded whole, looping; a battle tune loops back to its stage's loop start.
#include "shell/music.h"

#include "battle/records.h"
#include "platform/kit.h"

namespace {

// The tunes (CP932 paths: this file is compiled with the CP932 execution character set).
const char* const MENU_TUNE = "sound/メニュー画面.ogg";
const char* const BATTLE_TUNES[STAGE_COUNT] = {
    "sound/戦闘曲0.ogg", "sound/戦闘曲1.ogg", "sound/戦闘曲2.ogg",
    "sound/戦闘曲3.ogg", "sound/戦闘曲4.ogg", "sound/戦闘曲5.ogg",
    "sound/戦闘曲6.ogg", "sound/戦闘曲7.ogg", "sound/戦闘曲8.ogg",
};

// The tune of the current scene, or null when the scene has none.
const char* scene_tune() {
    if (g_scene == SCENE_TITLE) return MENU_TUNE;
    if (g_scene == SCENE_BATTLE && g_stage >= 0 && g_stage < STAGE_COUNT) {
        return BATTLE_TUNES[g_stage];
    }
    return nullptr;
}

}  // namespace

void update_music(int32_t& handle, int32_t& state, int32_t loop_ms) {
    if (state == MUSIC_UNLOADED) {
        const char* tune = scene_tune();
        if (!tune) return;
        handle = snd_load(tune, 3, -1);  // unchecked: -1 leaves the scene silent
        snd_set_loop_start_ms(loop_ms, handle);
        state = MUSIC_LOADED;
    }
    if (state == MUSIC_LOADED) {
        snd_play(handle, SND_PLAY_LOOP, 1);
        state = MUSIC_PLAYING;
    }
    // MUSIC_PLAYING: nothing.
}

void stop_and_free_music() {
    snd_stop(g_music_handle);
    snd_delete(g_music_handle, 0);
    g_music_state = MUSIC_UNLOADED;  // g_music_handle keeps the freed handle
}
