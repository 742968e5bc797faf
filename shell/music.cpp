#include "shell/music.h"

#include "battle/records.h"

void update_music(int32_t& handle, int32_t& state, int32_t loop_ms) {
    (void)handle;
    (void)state;
    (void)loop_ms;
}

void stop_and_free_music() { g_music_state = MUSIC_UNLOADED; }
