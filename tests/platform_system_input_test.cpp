// Keyboard and pads of the kit: the scancode table, game controllers (buttons, d-pad,
// left stick, hot-plug, rumble) through SDL's virtual joysticks, and bad pad numbers.
#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>

#include "platform/input_events.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

// Each SDL key name is turned into a scancode by SDL's own name lookup, then mapped by
// plat_key_code_of_scancode, and the result must equal the kit code paired with that name in the
// table.
TEST(PlatformKeys, ScancodesGiveDirectInputCodes) {
    struct Case {
        const char* sdl_name;
        int code;
    };
    const Case cases[] = {
        {"Escape", 0x01},     {"R", 0x13},     {"A", 0x1E},
        {"S", 0x1F},          {"D", 0x20},     {"F", 0x21},
        {"Z", 0x2C},          {"X", 0x2D},     {".", 0x34},
        {"/", 0x35},          {"Space", 0x39}, {"Up", 0xC8},
        {"Left", 0xCB},       {"Right", 0xCD}, {"Down", 0xD0},
        {"1", 0x02},          {"0", 0x0B},     {"Return", 0x1C},
        {"Left Shift", 0x2A}, {"F12", 0x58},   {"Keypad Enter", 0x9C},
        {"Right Ctrl", 0x9D}, {"Home", 0xC7},  {"Delete", 0xD3},
    };
    for (const Case& c : cases) {
        SDL_Scancode sc = SDL_GetScancodeFromName(c.sdl_name);
        // A name SDL does not know stops the test here, so a typo in the table is not mistaken for
        // a key the kit fails to map.
        ASSERT_NE(sc, SDL_SCANCODE_UNKNOWN) << c.sdl_name;
        EXPECT_EQ(plat_key_code_of_scancode(sc), c.code) << c.sdl_name;
    }
}

TEST(PlatformKeys, EveryLetterAndDigitHasItsOwnCode) {
    // Marks each kit code already given out, so two letters or digits sharing one code fail the
    // test.
    bool seen[256] = {};
    // In SDL's scancode order A through Z are followed by 1 through 9 and then 0, so this range
    // covers all 36 letter and digit keys.
    for (int sc = SDL_SCANCODE_A; sc <= SDL_SCANCODE_0; ++sc) {
        int code = plat_key_code_of_scancode(sc);
        ASSERT_GT(code, 0) << SDL_GetScancodeName(SDL_Scancode(sc));
        EXPECT_FALSE(seen[code]) << SDL_GetScancodeName(SDL_Scancode(sc));
        seen[code] = true;
    }
}

TEST(PlatformKeys, OutOfRangeCodesTouchNothing) {
    // Injected key state is used here and switched off at the end, so later tests read the real
    // input again.
    kit_test_use_injected_input(true);
    kit_test_clear_input();
    // -1 and 256 sit just outside 0..255, and INT_MIN and INT_MAX are the ends of int; each must
    // be ignored when set, read or mapped.
    for (int code : {-1, 256, INT_MIN, INT_MAX}) {
        kit_test_set_key(code, true);
        EXPECT_EQ(input_key_down(code), 0);
        EXPECT_EQ(plat_key_code_of_scancode(code), 0);
    }
    char keys[256];
    // After the bad codes the whole 256-entry state array must still be zero, which shows none of
    // the rejected writes landed anywhere.
    ASSERT_EQ(input_get_key_states(keys), 0);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(keys[i], 0) << i;
    // A valid code still reaches both readers, so the zeros above come from the range checks and
    // not from a dead input path.
    kit_test_set_key(0xC8, true);
    ASSERT_EQ(input_get_key_states(keys), 0);
    EXPECT_NE(keys[0xC8], 0);
    EXPECT_EQ(input_key_down(0xC8), 1);
    kit_test_use_injected_input(false);
}

TEST(PlatformKeys, BadPadNumbersReadNothing) {
    // Every number here, 0 and 5 included, must read as state 0 and refuse vibration with -1, with
    // real and with injected input, even after kit_test_set_pad tried to store 0xFF for it.
    for (bool injected : {false, true}) {
        kit_test_use_injected_input(injected);
        for (int pad : {0, 5, -1, INT_MIN, INT_MAX}) {
            kit_test_set_pad(pad, 0xFF);
            EXPECT_EQ(input_pad_state(pad), 0) << pad;
            EXPECT_EQ(input_pad_vibrate(pad, 1000, 100), -1) << pad;
        }
    }
    kit_test_use_injected_input(false);
}

// What a virtual pad's rumble callback last received, and how often it ran.
struct Rumble {
    int calls = 0;
    Uint16 low = 0;
    Uint16 high = 0;
};

// SDL calls this when a rumble is requested on the virtual joystick; it keeps the last two motor
// strengths, and returning 0 reports success to SDL.
int SDLCALL record_rumble(void* userdata, Uint16 low, Uint16 high) {
    auto* r = static_cast<Rumble*>(userdata);
    ++r->calls;
    r->low = low;
    r->high = high;
    return 0;
}

// A virtual game controller: attached, opened for setting its state, and seen by the kit
// once messages are processed.
struct VirtualPad {
    // SDL's device index from attach, or -1 when attaching was never done or failed.
    int device = -1;
    // Null until attach succeeds and again after detach, which makes detach a no-op on pads never
    // attached.
    SDL_Joystick* joystick = nullptr;
    Rumble rumble;

    bool attach() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        // Every button and axis present, so joystick button n is controller button n.
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "test pad";
        // The callback gets this pad's own Rumble, so each pad records only its own rumbles; the
        // pad must stay where it is while attached.
        desc.userdata = &rumble;
        desc.Rumble = record_rumble;
        device = SDL_JoystickAttachVirtualEx(&desc);
        if (device < 0) return false;
        joystick = SDL_JoystickOpen(device);
        return joystick != nullptr;
    }
    // Device indexes shift as joysticks come and go, so the index found at attach may be stale;
    // the current one is looked up by instance id while the joystick is still open.
    void detach() {
        if (!joystick) return;
        int index = -1;
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id) index = i;
        }
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        // A joystick no longer listed is only closed, not detached.
        if (index >= 0) SDL_JoystickDetachVirtual(index);
    }
    void button(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
    }
    void axis(SDL_GameControllerAxis a, int value) {
        // Values outside -32768..32767 wrap when cast to Sint16.
        SDL_JoystickSetVirtualAxis(joystick, a, Sint16(value));
    }
};

// Each test starts the kit in a window with no pads; TearDown detaches every pad before sys_end.
class PlatformPads : public ::testing::Test {
   protected:
    void SetUp() override {
        ChangeWindowMode(1);
        ASSERT_EQ(sys_init(), 0);
        ASSERT_EQ(input_pad_count(), 0);
    }
    void TearDown() override {
        for (VirtualPad& p : pads) p.detach();
        sys_end();
    }
    // The kit sees plugging and pad state only when messages are processed, so each change is
    // followed by a pump.
    static void pump() { ASSERT_EQ(sys_pump_messages(), 0); }
    VirtualPad pads[3];
};

TEST_F(PlatformPads, ButtonsDpadAndStickSetTheirBits) {
    ASSERT_TRUE(pads[0].attach()) << SDL_GetError();
    pump();
    ASSERT_EQ(input_pad_count(), 1);
    struct ButtonCase {
        SDL_GameControllerButton button;
        int bit;
    };
    // Buttons are pressed one at a time and released before the next, so each state must be
    // exactly that button's bit.
    const ButtonCase buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x01},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x02},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x04},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x08},
        {SDL_CONTROLLER_BUTTON_X, 0x10},
        {SDL_CONTROLLER_BUTTON_A, 0x20},
        {SDL_CONTROLLER_BUTTON_B, 0x40},
        {SDL_CONTROLLER_BUTTON_Y, 0x80},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x100},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x200},
        {SDL_CONTROLLER_BUTTON_BACK, 0x400},
        {SDL_CONTROLLER_BUTTON_START, 0x800},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x1000},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x2000},
    };
    for (const ButtonCase& c : buttons) {
        pads[0].button(c.button, true);
        pump();
        EXPECT_EQ(input_pad_state(1), c.bit) << SDL_GameControllerGetStringForButton(c.button);
        pads[0].button(c.button, false);
        pump();
        EXPECT_EQ(input_pad_state(1), 0);
    }
    struct StickCase {
        SDL_GameControllerAxis axis;
        int value;
        int bit;
    };
    // Full deflection gives the bits of the matching d-pad direction, so LEFTY at 32767 reads as
    // down (0x01); 8000 on LEFTX and any right stick value set no bit.
    const StickCase sticks[] = {
        {SDL_CONTROLLER_AXIS_LEFTY, 32767, 0x01}, {SDL_CONTROLLER_AXIS_LEFTX, -32768, 0x02},
        {SDL_CONTROLLER_AXIS_LEFTX, 32767, 0x04}, {SDL_CONTROLLER_AXIS_LEFTY, -32768, 0x08},
        {SDL_CONTROLLER_AXIS_LEFTX, 8000, 0},     {SDL_CONTROLLER_AXIS_RIGHTX, 32767, 0},
    };
    for (const StickCase& c : sticks) {
        pads[0].axis(c.axis, c.value);
        pump();
        EXPECT_EQ(input_pad_state(1), c.bit) << c.axis << " " << c.value;
        // The axis goes back to centre, so the next case starts from 0.
        pads[0].axis(c.axis, 0);
        pump();
    }
}

TEST_F(PlatformPads, PadsPluggedInWhileRunningKeepTheirNumbers) {
    ASSERT_TRUE(pads[0].attach());
    ASSERT_TRUE(pads[1].attach());
    pump();
    ASSERT_EQ(input_pad_count(), 2);
    pads[1].button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    // Pads are numbered from 1 in the order they were attached, so pads[1] is pad 2 and its A
    // button reads 0x20.
    EXPECT_EQ(input_pad_state(1), 0);
    EXPECT_EQ(input_pad_state(2), 0x20);
    // Pad 1 goes; pad 2 keeps its number, and the next pad plugged in becomes pad 1.
    pads[0].detach();
    pump();
    EXPECT_EQ(input_pad_count(), 1);
    EXPECT_EQ(input_pad_state(1), 0);
    EXPECT_EQ(input_pad_state(2), 0x20);
    ASSERT_TRUE(pads[2].attach());
    pads[2].button(SDL_CONTROLLER_BUTTON_B, true);
    pump();
    EXPECT_EQ(input_pad_count(), 2);
    EXPECT_EQ(input_pad_state(1), 0x40);
    EXPECT_EQ(input_pad_state(2), 0x20);
    EXPECT_EQ(input_pad_state(3), 0);
}

TEST_F(PlatformPads, VibrationRumblesTheRightPadWithClampedPower) {
    ASSERT_TRUE(pads[0].attach());
    ASSERT_TRUE(pads[1].attach());
    pump();
    EXPECT_EQ(input_pad_vibrate(2, 300, 500), 0);
    // Only the addressed pad's callback runs.
    EXPECT_EQ(pads[0].rumble.calls, 0);
    ASSERT_EQ(pads[1].rumble.calls, 1);
    // Power 0..1000 is scaled to SDL's 0..65535 with integer division: 300 * 65535 / 1000 = 19660,
    // the same for both motors.
    EXPECT_EQ(pads[1].rumble.low, 300 * 65535 / 1000);
    EXPECT_EQ(pads[1].rumble.high, 300 * 65535 / 1000);
    EXPECT_EQ(input_pad_vibrate(1, 5000, 100), 0);
    // Power 5000 is clamped to 1000 and so becomes the full 65535.
    EXPECT_EQ(pads[0].rumble.low, 65535);
    EXPECT_EQ(input_pad_vibrate(3, 1000, 100), -1);  // nothing plugged in there
}

}  // namespace
