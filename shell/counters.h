// Held-frame counters of the keyboard and the four pads, updated once a frame.
// A counter is 0 while up, 1 in the frame of the press, 2, 3, ... while held.
#pragma once

#include <cstdint>

constexpr int KEY_CODE_COUNT = 256;
constexpr int PAD_COUNT = 4;
constexpr int PAD_SLOT_COUNT = 14;

// DirectInput key codes the game reads.
constexpr int KEY_ESC = 0x01;
constexpr int KEY_R = 0x13;
constexpr int KEY_A = 0x1E;
constexpr int KEY_S = 0x1F;
constexpr int KEY_D = 0x20;
constexpr int KEY_F = 0x21;
constexpr int KEY_Z = 0x2C;
constexpr int KEY_X = 0x2D;
constexpr int KEY_PERIOD = 0x34;
constexpr int KEY_SLASH = 0x35;
constexpr int KEY_SPACE = 0x39;
constexpr int KEY_UP = 0xC8;
constexpr int KEY_LEFT = 0xCB;
constexpr int KEY_RIGHT = 0xCD;
constexpr int KEY_DOWN = 0xD0;

// Pad input slots.
constexpr int PAD_BUTTON2 = 0;  // decide, shown as a circle
constexpr int PAD_BUTTON3 = 1;  // back
constexpr int PAD_BUTTON4 = 2;
constexpr int PAD_BUTTON1 = 3;  // extra, shown as a triangle
constexpr int PAD_UP = 10;
constexpr int PAD_DOWN = 11;
constexpr int PAD_RIGHT = 12;
constexpr int PAD_LEFT = 13;

// The state-word bit of each slot.
constexpr int PAD_SLOT_BITS[PAD_SLOT_COUNT] = {0x20,  0x40,   0x80,   0x10, 0x800, 0x400, 0x200,
                                               0x100, 0x1000, 0x2000, 0x08, 0x01,  0x04,  0x02};

extern int32_t g_key_frames[KEY_CODE_COUNT];
extern int32_t g_pad_frames[PAD_COUNT][PAD_SLOT_COUNT];

int poll_keyboard();
int poll_pads();
