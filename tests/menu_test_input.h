// Frame-by-frame input for the screen tests: inputs held down across frames,
// counted into the held-frame counters the way the frame loop counts them.
#pragma once

#include <cstring>

#include "battle/records.h"
#include "shell/counters.h"

struct HeldInput {
    bool keys[KEY_CODE_COUNT] = {};
    bool pads[PAD_COUNT][PAD_SLOT_COUNT] = {};

    void key(int code, bool down = true) { keys[code] = down; }
    void pad(int pad_index, int slot, bool down = true) { pads[pad_index][slot] = down; }
    void release_all() { *this = HeldInput{}; }

    // Counts one frame: held inputs go up by one, released ones to 0.
    void count_frame() const {
        for (int k = 0; k < KEY_CODE_COUNT; ++k)
            g_key_frames[k] = keys[k] ? g_key_frames[k] + 1 : 0;
        for (int p = 0; p < PAD_COUNT; ++p) {
            for (int s = 0; s < PAD_SLOT_COUNT; ++s) {
                g_pad_frames[p][s] = pads[p][s] ? g_pad_frames[p][s] + 1 : 0;
            }
        }
    }
};

// Start-of-run state with every counter up.
inline void reset_menu_state() {
    reset_game_state();
    std::memset(g_key_frames, 0, sizeof g_key_frames);
    std::memset(g_pad_frames, 0, sizeof g_pad_frames);
    g_repeat_delay = 0;
}
