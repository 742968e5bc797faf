// The shared menu input rules: which inputs decide, go back and take the extra
// choice, and how a held direction repeats.
#include <gtest/gtest.h>

#include <vector>

#include "menu_test_input.h"
#include "screens/menu_input.h"

namespace {

// Each test starts with all key and pad counters at zero and no repeat delay.
class MenuInput : public ::testing::Test {
   protected:
    void SetUp() override { reset_menu_state(); }
    HeldInput input;
};

struct SourceCase {
    const char* name;
    int key;  // -1: a pad input
    int pad;
    int slot;
    bool decide;
    bool back;
    bool extra;
};

// Space and pad button 2 decide on any pad, pad button 3 goes back, and R or pad button 1 takes
// the extra choice; pad button 4, Return and A do none of these.
const SourceCase SOURCE_CASES[] = {
    {"Space", KEY_SPACE, 0, 0, true, false, false},
    {"R", KEY_R, 0, 0, false, false, true},
    {"pad 1 button 2", -1, 0, PAD_BUTTON2, true, false, false},
    {"pad 4 button 2", -1, 3, PAD_BUTTON2, true, false, false},
    {"pad 2 button 3", -1, 1, PAD_BUTTON3, false, true, false},
    {"pad 3 button 1", -1, 2, PAD_BUTTON1, false, false, true},
    {"pad 1 button 4", -1, 0, PAD_BUTTON4, false, false, false},
    {"Return", 0x1C, 0, 0, false, false, false},
    {"A", KEY_A, 0, 0, false, false, false},
};

TEST_F(MenuInput, PressActsInItsFirstFrameOnly) {
    for (const SourceCase& c : SOURCE_CASES) {
        SCOPED_TRACE(c.name);
        // Each case resets the counters and releases everything, so no earlier case's input is
        // still held.
        reset_menu_state();
        input.release_all();
        if (c.key >= 0) {
            input.key(c.key);
        } else {
            input.pad(c.pad, c.slot);
        }
        // After one counted frame the input has been held exactly one frame, which is what counts
        // as a press.
        input.count_frame();
        EXPECT_EQ(menu_decide(), c.decide);
        EXPECT_EQ(menu_back(), c.back);
        EXPECT_EQ(menu_extra(), c.extra);
        input.count_frame();  // still held: no longer a press
        EXPECT_FALSE(menu_decide());
        EXPECT_FALSE(menu_back());
        EXPECT_FALSE(menu_extra());
    }
}

TEST_F(MenuInput, DirectionsFromKeysAndAnyPad) {
    struct Case {
        int key;
        int slot;
        bool (*held)();
    };
    const Case cases[] = {{KEY_UP, PAD_UP, menu_up_held},
                          {KEY_DOWN, PAD_DOWN, menu_down_held},
                          {KEY_RIGHT, PAD_RIGHT, menu_right_held},
                          {KEY_LEFT, PAD_LEFT, menu_left_held}};
    for (const Case& c : cases) {
        reset_menu_state();
        EXPECT_FALSE(c.held());
        g_key_frames[c.key] = 37;  // held for a while still counts
        EXPECT_TRUE(c.held());
        g_key_frames[c.key] = 0;
        // Pad index 2 (pad 3) is enough; a direction on any pad counts.
        g_pad_frames[2][c.slot] = 1;
        EXPECT_TRUE(c.held());
    }
}

// Frames (1-based) in which a direction held from frame 1 acts.
std::vector<int> acting_frames(bool count_down_first, int frames) {
    std::vector<int> acted;
    for (int f = 1; f <= frames; ++f) {
        // The order decides whether the repeat delay is counted down before or after this frame's
        // check; the test below expects the same acting frames either way.
        if (count_down_first) menu_count_down_repeat();
        if (play_select_and_restart_repeat(menu_right_held())) acted.push_back(f);
        if (!count_down_first) menu_count_down_repeat();
    }
    return acted;
}

TEST_F(MenuInput, HeldDirectionActsAtOnceThenEveryTenthFrame) {
    for (bool count_down_first : {false, true}) {
        SCOPED_TRACE(count_down_first ? "delay counted before the test" : "after the test");
        reset_menu_state();
        g_key_frames[KEY_RIGHT] = 1;
        // Acting at once, then every tenth frame: 1, 11, 21, 31.
        EXPECT_EQ(acting_frames(count_down_first, 31), (std::vector<int>{1, 11, 21, 31}));
    }
}

TEST_F(MenuInput, LettingGoDoesNotResetTheDelay) {
    g_key_frames[KEY_RIGHT] = 1;
    ASSERT_TRUE(play_select_and_restart_repeat(menu_right_held()));
    menu_count_down_repeat();
    // Released for three frames, pressed again: it waits for the rest of the ten.
    g_key_frames[KEY_RIGHT] = 0;
    for (int f = 0; f < 3; ++f) {
        EXPECT_FALSE(play_select_and_restart_repeat(menu_right_held()));
        menu_count_down_repeat();
    }
    g_key_frames[KEY_RIGHT] = 1;
    int waited = 0;
    while (!play_select_and_restart_repeat(menu_right_held())) {
        menu_count_down_repeat();
        ++waited;
        ASSERT_LT(waited, 20);
    }
    // The delay kept counting while the key was up: 10 frames minus the 1 after acting and the 3
    // released leaves 6.
    EXPECT_EQ(waited, 6);
}

TEST_F(MenuInput, SecondDirectionInTheSameFrameFindsTheDelay) {
    g_key_frames[KEY_RIGHT] = 1;
    g_key_frames[KEY_LEFT] = 1;
    EXPECT_TRUE(play_select_and_restart_repeat(menu_right_held()));
    EXPECT_FALSE(play_select_and_restart_repeat(menu_left_held()));
    // One delay is shared by all directions, so the first direction's action restarts it and
    // blocks the second in the same frame.
    EXPECT_EQ(g_repeat_delay, MENU_REPEAT_FRAMES);
}

}  // namespace
