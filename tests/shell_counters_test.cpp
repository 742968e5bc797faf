// The held-frame counters of keys and pads over injected input, frame by frame.
#include <gtest/gtest.h>

#include <iterator>

#include "platform/kit_test.h"
#include "shell/counters.h"

namespace {

// Switches the kit to injected input and zeroes every key and pad counter, so each test counts
// from nothing. TearDown turns injection off again for the tests that follow.
class ShellCounters : public ::testing::Test {
   protected:
    void SetUp() override {
        kit_test_use_injected_input(true);
        kit_test_clear_input();
        for (int32_t& k : g_key_frames) k = 0;
        for (auto& pad : g_pad_frames) {
            for (int32_t& slot : pad) slot = 0;
        }
    }
    void TearDown() override {
        kit_test_clear_input();
        kit_test_use_injected_input(false);
    }
};

// Press, hold, release, press again in the next frame, and a key that stays up.
TEST_F(ShellCounters, KeysCountPressHoldReleaseAndRepress) {
    // A counter counts consecutive held frames: it is 1 in the first frame of a press, goes to 0
    // in the frame the key is up, and is 1 again on the next press. poll_keyboard() gives 0 each
    // time.
    const bool down[] = {true, true, true, false, true, false, false, true};
    const int32_t expected[] = {1, 2, 3, 0, 1, 0, 0, 1};
    for (size_t f = 0; f < std::size(down); ++f) {
        kit_test_set_key(KEY_SPACE, down[f]);
        ASSERT_EQ(poll_keyboard(), 0);
        EXPECT_EQ(g_key_frames[KEY_SPACE], expected[f]) << "frame " << f;
        EXPECT_EQ(g_key_frames[KEY_ESC], 0);
    }
}

// 0x00 and 0xFF are the two ends of the key codes. 0x00, held for two polls, reads 2, and 0xFF
// reads 0 once released. Every code in between stays 0, so no code shares a counter.
TEST_F(ShellCounters, EveryKeyCodeHasItsOwnCounter) {
    kit_test_set_key(0x00, true);
    kit_test_set_key(0xFF, true);
    poll_keyboard();
    kit_test_set_key(0xFF, false);
    poll_keyboard();
    EXPECT_EQ(g_key_frames[0x00], 2);
    EXPECT_EQ(g_key_frames[0xFF], 0);
    for (int code = 1; code < 0xFF; ++code) ASSERT_EQ(g_key_frames[code], 0) << code;
}

// Each slot follows its own bit of the state word and no other.
TEST_F(ShellCounters, EachPadSlotReadsItsBit) {
    struct Case {
        int bit;
        int slot;
    };
    // Kit pad 3 lands in g_pad_frames[2]: kit pads count from 1 and the array counts from 0. Each
    // case sets the whole state word to one bit, so the slot of the case before drops back to 0.
    const Case cases[] = {{0x20, PAD_BUTTON2}, {0x40, PAD_BUTTON3}, {0x80, PAD_BUTTON4},
                          {0x10, PAD_BUTTON1}, {0x800, 4},          {0x400, 5},
                          {0x200, 6},          {0x100, 7},          {0x1000, 8},
                          {0x2000, 9},         {0x08, PAD_UP},      {0x01, PAD_DOWN},
                          {0x04, PAD_RIGHT},   {0x02, PAD_LEFT}};
    for (const Case& c : cases) {
        kit_test_set_pad(3, c.bit);
        poll_pads();
        for (int slot = 0; slot < PAD_SLOT_COUNT; ++slot) {
            EXPECT_EQ(g_pad_frames[2][slot], slot == c.slot ? 1 : 0)
                << "bit " << c.bit << " slot " << slot;
        }
    }
}

// Pad 1, held for three polls, reads 3, while pad 2, pressed on the third, reads 1. After pad 1 is
// released it reads 0 and pad 2 goes on to 2. Pads 3 and 4 stay 0.
TEST_F(ShellCounters, TwoPadsPressingTheSameSlotCountApart) {
    kit_test_set_pad(1, 0x20);
    poll_pads();
    poll_pads();
    kit_test_set_pad(2, 0x20);
    poll_pads();
    EXPECT_EQ(g_pad_frames[0][PAD_BUTTON2], 3);
    EXPECT_EQ(g_pad_frames[1][PAD_BUTTON2], 1);
    kit_test_set_pad(1, 0);
    poll_pads();
    EXPECT_EQ(g_pad_frames[0][PAD_BUTTON2], 0);
    EXPECT_EQ(g_pad_frames[1][PAD_BUTTON2], 2);
    EXPECT_EQ(g_pad_frames[2][PAD_BUTTON2], 0);
    EXPECT_EQ(g_pad_frames[3][PAD_BUTTON2], 0);
}

// A counter held for ever stops at its largest value rather than wrapping to a press.
TEST_F(ShellCounters, ALongHoldNeverWrapsToAPress) {
    // The key starts one below INT32_MAX and reaches it after one poll; the pad (kit pad 4, index
    // 3) starts there. After three polls both still read INT32_MAX.
    g_key_frames[KEY_A] = INT32_MAX - 1;
    g_pad_frames[3][PAD_LEFT] = INT32_MAX;
    kit_test_set_key(KEY_A, true);
    kit_test_set_pad(4, 0x02);
    for (int i = 0; i < 3; ++i) {
        poll_keyboard();
        poll_pads();
    }
    EXPECT_EQ(g_key_frames[KEY_A], INT32_MAX);
    EXPECT_EQ(g_pad_frames[3][PAD_LEFT], INT32_MAX);
}

}  // namespace
