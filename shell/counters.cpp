#include "shell/counters.h"

#include "platform/kit.h"

int32_t g_key_frames[KEY_CODE_COUNT];
int32_t g_pad_frames[PAD_COUNT][PAD_SLOT_COUNT];

namespace {
// A counter held for longer than a year stays at its largest value instead of overflowing.
void count(int32_t& counter, bool down) {
    if (!down) {
        counter = 0;
    } else if (counter < INT32_MAX) {
        ++counter;
    }
}
}  // namespace

int poll_keyboard() {
    char keys[KEY_CODE_COUNT] = {};
    if (input_get_key_states(keys) != 0) {
        for (char& k : keys) k = 0;  // an unreadable keyboard counts as all keys up
    }
    for (int code = 0; code < KEY_CODE_COUNT; ++code) count(g_key_frames[code], keys[code] != 0);
    return 0;
}

int poll_pads() {
    for (int pad = 0; pad < PAD_COUNT; ++pad) {
        for (int slot = 0; slot < PAD_SLOT_COUNT; ++slot) {
            int state = input_pad_state(pad + 1);
            count(g_pad_frames[pad][slot], (state & PAD_SLOT_BITS[slot]) != 0);
        }
    }
    return 0;
}
