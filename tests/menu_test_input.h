// Frame-by-frame input for the screen tests, through the game's own counting: keys and
// pad inputs are held down in the kit's injected input state, and each frame the
// counters are updated by the frame loop's own poll of the keyboard and the pads.
#pragma once

#include <cstring>

#include "battle/records.h"
#include "platform/kit_test.h"
#include "shell/counters.h"

class KitInput {
   public:
    KitInput() {
        kit_test_use_injected_input(true);
        kit_test_clear_input();
    }
    ~KitInput() {
        kit_test_clear_input();
        kit_test_use_injected_input(false);
    }
    KitInput(const KitInput&) = delete;
    KitInput& operator=(const KitInput&) = delete;

    void key(int code, bool down = true) { kit_test_set_key(code, down); }
    // pad_index 0-3 (pads 1-4); slot as the counters number them.
    void pad(int pad_index, int slot, bool down = true) {
        int& state = pad_states_[pad_index];
        state = down ? state | PAD_SLOT_BITS[slot] : state & ~PAD_SLOT_BITS[slot];
        kit_test_set_pad(pad_index + 1, state);
    }
    void release_all() {
        kit_test_clear_input();
        for (int& state : pad_states_) state = 0;
    }
    // The start of a frame: the counters take in what is held now.
    void poll() const {
        poll_keyboard();
        poll_pads();
    }

   private:
    int pad_states_[PAD_COUNT] = {};
};

// Start-of-run state with every counter up.
inline void reset_menu_state() {
    reset_game_state();
    std::memset(g_key_frames, 0, sizeof g_key_frames);
    std::memset(g_pad_frames, 0, sizeof g_pad_frames);
    g_repeat_delay = 0;
}
