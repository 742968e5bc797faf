// Hooks for the test suite only: injected input, scripted message boxes and the
// back buffer read back as pixels. The game never calls these.
#pragma once

#include <cstdint>

// Input injected by tests replaces the real keyboard and pads while enabled.
void kit_test_use_injected_input(bool enabled);
void kit_test_set_key(int code, bool down);
void kit_test_set_pad(int pad, int state);  // pad 1-4
void kit_test_clear_input();

// The next message boxes answer with this value instead of showing (0 = could not show).
void kit_test_script_message_box(int answer);
// Number of message boxes asked for so far, and the text of the last one (CP932).
int kit_test_message_box_count();
const char* kit_test_last_message_box_text();

// The 640 x 480 back buffer as 0xAARRGGBB pixels, row by row. Returns false without a screen.
bool kit_test_read_back_buffer(uint32_t* out_pixels);
// Writes the back buffer to a PNG file (UTF-8 path). Returns false on failure.
bool kit_test_save_back_buffer_png(const char* path);

// Presenting waits for the next 60th of a second; tests that run many passes turn it off.
void kit_test_set_present_pacing(bool enabled);
