// The menu input rules, read from the held-frame counters.
#include "screens/menu_input.h"

#include "battle/records.h"
#include "shell/assets.h"
#include "shell/counters.h"

namespace {

// True only in the press frame of the slot on at least one pad; a pad held since an earlier frame
// does not count.
bool any_pad_pressed(int slot) {
    for (int pad = 0; pad < PAD_COUNT; ++pad) {
        if (g_pad_frames[pad][slot] == 1) return true;
    }
    return false;
}

// A counter of 1 or more, so the press frame also counts as held.
bool any_pad_held(int slot) {
    for (int pad = 0; pad < PAD_COUNT; ++pad) {
        if (g_pad_frames[pad][slot] >= 1) return true;
    }
    return false;
}

bool direction_held(int key, int slot) {
    return g_key_frames[key] >= 1 || any_pad_held(slot);
}

}  // namespace

bool key_pressed(int code) {
    return g_key_frames[code] == 1;
}
bool pad_pressed(int pad, int slot) {
    return g_pad_frames[pad][slot] == 1;
}

bool menu_decide() {
    return key_pressed(KEY_SPACE) || any_pad_pressed(PAD_BUTTON2);
}
bool menu_back() {
    return any_pad_pressed(PAD_BUTTON3);
}
bool menu_extra() {
    return key_pressed(KEY_R) || any_pad_pressed(PAD_BUTTON1);
}

bool menu_up_held() {
    return direction_held(KEY_UP, PAD_UP);
}
bool menu_down_held() {
    return direction_held(KEY_DOWN, PAD_DOWN);
}
bool menu_right_held() {
    return direction_held(KEY_RIGHT, PAD_RIGHT);
}
bool menu_left_held() {
    return direction_held(KEY_LEFT, PAD_LEFT);
}

// The delay is shared by every direction, so once one acts the others wait too. With the delay at
// 0 and right held, right acts and sets 10; after ten calls of menu_count_down_repeat the delay is
// 0 again and right acts again.
bool play_select_and_restart_repeat(bool held) {
    if (!held || g_repeat_delay != 0) return false;
    play_sound(SOUND_SELECT);
    g_repeat_delay = MENU_REPEAT_FRAMES;
    return true;
}

void menu_count_down_repeat() {
    if (g_repeat_delay > 0) --g_repeat_delay;
}
