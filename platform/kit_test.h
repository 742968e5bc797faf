// Hooks for the test suite only: injected input, scripted message boxes and the
// back buffer read back as pixels. The game never calls these.
#pragma once

#include <cstddef>
#include <cstdint>

// Input injected by tests replaces the real keyboard and pads while enabled.
void kit_test_use_injected_input(bool enabled);
void kit_test_set_key(int code, bool down);
void kit_test_set_pad(int pad, int state);  // pad 1-4
void kit_test_clear_input();
// Pushes a key press and release (DirectInput code) as window events, as the keyboard
// would: the number entry reads them. Returns false before the kit has started.
bool kit_test_push_key_press(int code);
// Runs the hook on the main thread at the end of every sys_pump_messages (nullptr: none):
// a test acts at a known point of a blocking wait and counts the wait's passes.
void kit_test_set_pump_hook(void (*hook)());

// The next message boxes answer with this value instead of showing (0 = could not show).
void kit_test_script_message_box(int answer);
// Number of message boxes asked for so far, and the text of the last one (CP932).
int kit_test_message_box_count();
const char* kit_test_last_message_box_text();
// Calls of sys_pump_messages so far: how often a wait has looked at the window. Safe to
// read from any thread.
int kit_test_pump_count();

// The 640 x 480 back buffer as 0xAARRGGBB pixels, row by row. Returns false without a screen.
bool kit_test_read_back_buffer(uint32_t* out_pixels);
// Writes the back buffer to a PNG file (UTF-8 path). Returns false on failure.
bool kit_test_save_back_buffer_png(const char* path);

// Presenting waits for the next 60th of a second; tests that run many passes turn it off.
void kit_test_set_present_pacing(bool enabled);

// ---- sound ---------------------------------------------------------------------------
// The mixer's output read directly: runs the mixing code of the audio callback for
// `frames` stereo frames (S16, interleaved) into out and moves the voices on. Works
// without any audio device. Returns frames, or -1 for bad arguments. It holds the
// device's callback (paused) first, so that only these calls move the voices.
int kit_test_mix(int16_t* out, int frames);
// kit_test_audio_hold holds the device's callback (tests call it right after start-up, so
// that the device moves no voice before their first kit_test_mix); kit_test_audio_release
// hands the voices back to the device.
void kit_test_audio_hold();
void kit_test_audio_release();
// True when snd_startup opened an audio device (SDL's dummy driver counts).
bool kit_test_audio_device_open();
// The mixer's sampling rate: every sound is converted to it at load.
int kit_test_mix_rate();
// About one sound handle; -1 for a handle that names nothing.
int kit_test_sound_frames(int handle);          // length in frames at the mixer's rate
int kit_test_sound_loop_frame(int handle);      // the loop start, frames at the mixer's rate
int kit_test_sound_voices_playing(int handle);  // voices sounding now
int kit_test_sound_position(int handle);        // frame of its newest voice, -1 if none
// Loads a sound from bytes in memory through the same decoder as snd_load (the fuzzer's
// way in). Returns a handle or -1.
int kit_test_sound_load_memory(const void* data, size_t size, int voices);
// Bytes the last load allocated for decoded samples (0 when it refused the file first).
size_t kit_test_sound_last_decode_allocation();

// The sound log: what the game played and stopped, in call order. It records every
// snd_play and snd_stop that named a live sound, while it is on; it starts off.
constexpr int KIT_TEST_SOUND_PLAYED = 1;
constexpr int KIT_TEST_SOUND_STOPPED = 2;
struct KitTestSoundEvent {
    int action;  // KIT_TEST_SOUND_PLAYED or KIT_TEST_SOUND_STOPPED; 0 for no entry
    int handle;
    int mode;  // the play mode (1 once in the background, 3 looping); 0 for a stop
};
// Empties the log and turns it on, or off.
void kit_test_sound_log_start();
void kit_test_sound_log_stop();
int kit_test_sound_log_count();
// Entry i, the oldest first; action 0 when there is no such entry.
KitTestSoundEvent kit_test_sound_log_entry(int i);

// ---- network -------------------------------------------------------------------------
// The port of the open listening socket (net_listen_start(0) takes any free one), or -1.
int kit_test_net_listen_port();
// About one connection; -1 for a handle that names nothing.
int kit_test_net_unread(int handle);  // payload bytes received and not read, frames or not
int kit_test_net_queued(int handle);  // bytes of its sends not yet written to the socket
// The connection's socket descriptor (-1 once closed, or for a handle that names nothing).
int kit_test_net_socket(int handle);
// Calls of net_connect so far, whether they connected or not: whether the game tried at all.
int kit_test_net_connect_calls();
// What the latest pass of event processing took from one connection's socket: wire bytes
// and frame headers (empty frames too). Zero for a handle that names nothing.
struct KitTestNetIntake {
    size_t wire_bytes = 0;
    size_t frames = 0;
};
KitTestNetIntake kit_test_net_last_intake(int handle);
