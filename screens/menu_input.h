// The menu input rules every screen shares: decide, back, extra, the held
// directions with their auto-repeat, and the shared repeat delay.
// A press is a counter of exactly 1, so a screen never sees the press that opened it.
// Esc is quit_on_esc() (shell/scenes.h), each screen's last test of its frame.
#pragma once

// Frames a held direction waits before it acts again.
constexpr int MENU_REPEAT_FRAMES = 10;

bool key_pressed(int code);
bool pad_pressed(int pad, int slot);  // pad 0-3

// Space, or button 2 ("○") of any pad.
bool menu_decide();
// Button 3 of any pad; no key stands for it.
bool menu_back();
// R, or button 1 ("△") of any pad.
bool menu_extra();

// Held directions: the arrow key or the pad direction of any pad.
bool menu_up_held();
bool menu_down_held();
bool menu_right_held();
bool menu_left_held();

// A held direction acts when the shared delay is 0: then this plays the select sound,
// restarts the delay and returns true; otherwise it does nothing and returns false.
bool play_select_and_restart_repeat(bool held);
// Once a frame, at the screen's own point: the delay runs down towards 0.
void menu_count_down_repeat();
