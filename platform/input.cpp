// Keyboard and game pads for the kit: SDL scancodes read as DirectInput key codes,
// SDL game controllers as pads 1-4 (in the order they were plugged in, a freed number
// going to the next pad), their rumble, and input injected by tests.
#include <SDL.h>

#include "platform/input_events.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

// Sizes the key flag arrays: one entry per DirectInput key code, which fits in one byte.
constexpr int INPUT_KEY_COUNT = 256;
constexpr int INPUT_PAD_MAX = 4;
// Half of the left stick's travel counts as a direction.
constexpr int INPUT_STICK_THRESHOLD = 16384;
// Top of the power range input_pad_vibrate accepts; it is scaled to SDL's 0 to 0xFFFF rumble
// strength.
constexpr int INPUT_VIBRATE_MAX = 1000;

// Direction bits of a pad state; buttons start at bit 4, above these.
constexpr int PAD_BIT_DOWN = 0x01;
constexpr int PAD_BIT_LEFT = 0x02;
constexpr int PAD_BIT_RIGHT = 0x04;
constexpr int PAD_BIT_UP = 0x08;

struct ScancodeKey {
    SDL_Scancode scancode;
    unsigned char code;
};

// Every key DirectInput knows that SDL can report.
constexpr ScancodeKey INPUT_KEY_TABLE[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},  // katakana/hiragana
    {SDL_SCANCODE_LANG3, 0x70},
    {SDL_SCANCODE_LANG4, 0x70},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},  // ro: the Japanese backslash and underscore key
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},  // henkan
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},  // muhenkan
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},  // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_LANG5, 0x94},  // zenkaku/hankaku
    {SDL_SCANCODE_STOP, 0x95},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_SYSREQ, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5},
    {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7},
    {SDL_SCANCODE_AC_STOP, 0xE8},
    {SDL_SCANCODE_AC_FORWARD, 0xE9},
    {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB},
    {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

// Indexed directly by scancode; zero marks a scancode with no DirectInput code.
struct ScancodeTable {
    unsigned char code[SDL_NUM_SCANCODES] = {};
};

constexpr ScancodeTable make_scancode_table() {
    ScancodeTable t;
    // Built at compile time; several scancodes may share one code, so the reverse search in
    // kit_test_push_key_press takes the first table entry with that code.
    for (const ScancodeKey& k : INPUT_KEY_TABLE) t.code[k.scancode] = k.code;
    return t;
}

constexpr ScancodeTable INPUT_SCANCODE_TO_KEY = make_scancode_table();

// The game's button n (1-10) is state bit 4 + n - 1; these are buttons 1 to 10 in order.
constexpr SDL_GameControllerButton INPUT_PAD_BUTTONS[] = {
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
};

// Replaces keyboard and pads for tests while enabled; pads are indexed by pad number minus one.
struct Injected {
    bool enabled = false;
    bool keys[INPUT_KEY_COUNT] = {};
    int pads[INPUT_PAD_MAX] = {};
    int pad_count = 0;  // the highest pad number given a state
};

constexpr int INPUT_TYPED_MAX = 64;

// A ring of key codes: first is the oldest slot and count how many follow it, modulo
// INPUT_TYPED_MAX.
struct TypedKeys {
    bool recording = false;
    int codes[INPUT_TYPED_MAX] = {};
    int first = 0;
    int count = 0;
};

// Slot i is pad i + 1; a null controller marks a free slot, whatever its id still holds.
struct Pads {
    SDL_GameController* controllers[INPUT_PAD_MAX] = {};
    SDL_JoystickID ids[INPUT_PAD_MAX] = {};
};

Injected g_injected;
Pads g_pads;
TypedKeys g_typed;

bool valid_pad(int pad) {
    return pad >= 1 && pad <= INPUT_PAD_MAX;
}

// Called with a device index; the instance id is what removal events carry, so it is kept beside
// the controller. A device already open is skipped, and a new one takes the lowest free slot, so a
// pad unplugged from slot 2 leaves pad 3 in place and the next pad becomes 2. With all four slots
// taken it is not opened.
void open_controller(int device_index) {
    if (!SDL_IsGameController(device_index)) return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
    int free_slot = -1;
    for (int i = 0; i < INPUT_PAD_MAX; ++i) {
        if (g_pads.controllers[i] && g_pads.ids[i] == id) return;  // already ours
        if (!g_pads.controllers[i] && free_slot < 0) free_slot = i;
    }
    if (free_slot < 0) return;
    SDL_GameController* c = SDL_GameControllerOpen(device_index);
    if (!c) return;
    g_pads.controllers[free_slot] = c;
    g_pads.ids[free_slot] = id;
}

// Only the pointer is cleared; open_controller treats a null pointer as a free slot, so the stale
// id is never matched.
void close_controller(SDL_JoystickID id) {
    for (int i = 0; i < INPUT_PAD_MAX; ++i) {
        if (g_pads.controllers[i] && g_pads.ids[i] == id) {
            SDL_GameControllerClose(g_pads.controllers[i]);
            g_pads.controllers[i] = nullptr;
        }
    }
}

// D-pad and left stick both set the directions; a stick axis beyond half travel either way counts.
// Buttons follow from 0x10: X gives 0x10, A 0x20, and the tenth, the right stick, 0x2000.
int controller_state(SDL_GameController* c) {
    int state = 0;
    auto button = [c](SDL_GameControllerButton b) {
        return SDL_GameControllerGetButton(c, b) != 0;
    };
    int x = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    int y = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    // SDL's Y axis grows downward, so a positive y is down.
    if (button(SDL_CONTROLLER_BUTTON_DPAD_DOWN) || y > INPUT_STICK_THRESHOLD) state |= PAD_BIT_DOWN;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_LEFT) || x < -INPUT_STICK_THRESHOLD)
        state |= PAD_BIT_LEFT;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT) || x > INPUT_STICK_THRESHOLD)
        state |= PAD_BIT_RIGHT;
    if (button(SDL_CONTROLLER_BUTTON_DPAD_UP) || y < -INPUT_STICK_THRESHOLD) state |= PAD_BIT_UP;
    int bit = 0x10;
    for (SDL_GameControllerButton b : INPUT_PAD_BUTTONS) {
        if (button(b)) state |= bit;
        bit <<= 1;
    }
    return state;
}

}  // namespace

int plat_key_code_of_scancode(int scancode) {
    // Out-of-range scancodes give 0, the same as an unknown key.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    return INPUT_SCANCODE_TO_KEY.code[scancode];
}

// A controller opened here can also arrive as an add event; open_controller skips one already open
// by its instance id.
void plat_input_startup() {
    int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) open_controller(i);
}

void plat_input_shutdown() {
    for (int i = 0; i < INPUT_PAD_MAX; ++i) {
        if (g_pads.controllers[i]) SDL_GameControllerClose(g_pads.controllers[i]);
    }
    // Resetting all slots lets a later plat_input_startup number pads from 1 again.
    g_pads = Pads{};
}

void plat_input_event(const SDL_Event& event) {
    // SDL gives the device index in an add event and the instance id in a remove event, which is
    // what each helper expects.
    if (event.type == SDL_CONTROLLERDEVICEADDED) open_controller(event.cdevice.which);
    if (event.type == SDL_CONTROLLERDEVICEREMOVED) close_controller(event.cdevice.which);
    if (event.type == SDL_KEYDOWN && g_typed.recording) {
        int code = plat_key_code_of_scancode(event.key.keysym.scancode);
        // Keys without a DirectInput code are not recorded, so 0 never enters the ring and can
        // mean empty in plat_input_next_typed_key.
        if (code == 0) return;
        // When full, the oldest code is dropped: with first 10 and count 64, first becomes 11 and
        // count 63, and the new code goes to slot (11 + 63) % 64 = 10, the one just freed.
        if (g_typed.count == INPUT_TYPED_MAX) {
            g_typed.first = (g_typed.first + 1) % INPUT_TYPED_MAX;
            --g_typed.count;
        }
        g_typed.codes[(g_typed.first + g_typed.count) % INPUT_TYPED_MAX] = code;
        ++g_typed.count;
    }
}

void plat_input_record_typing(bool on) {
    g_typed.recording = on;
}

// Reads from the oldest slot and moves first on, so codes come out in the order they were typed.
int plat_input_next_typed_key() {
    if (g_typed.count == 0) return 0;
    int code = g_typed.codes[g_typed.first];
    g_typed.first = (g_typed.first + 1) % INPUT_TYPED_MAX;
    --g_typed.count;
    return code;
}

bool kit_test_push_key_press(int code) {
    // SDL_PushEvent needs the event subsystem running.
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    // A full press, down then up, is queued for the first scancode mapped to code; false when no
    // scancode maps to it or a push fails.
    for (const ScancodeKey& k : INPUT_KEY_TABLE) {
        if (k.code != code) continue;
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = k.scancode;
        e.key.keysym.sym = SDL_GetKeyFromScancode(k.scancode);
        if (SDL_PushEvent(&e) != 1) return false;
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        return SDL_PushEvent(&e) == 1;
    }
    return false;
}

int input_get_key_states(char* keys) {
    if (!keys) return -1;
    // Every flag is cleared first, so with SDL video not running all keys read as up.
    for (int i = 0; i < INPUT_KEY_COUNT; ++i) keys[i] = 0;
    if (g_injected.enabled) {
        for (int i = 0; i < INPUT_KEY_COUNT; ++i) keys[i] = g_injected.keys[i] ? 1 : 0;
        return 0;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    // Clamped so the scan never reads past INPUT_SCANCODE_TO_KEY.
    if (count > SDL_NUM_SCANCODES) count = SDL_NUM_SCANCODES;
    for (int sc = 0; sc < count; ++sc) {
        unsigned char code = INPUT_SCANCODE_TO_KEY.code[sc];
        // A key code held by several scancodes is down when any of them is.
        if (state[sc] && code != 0) keys[code] = 1;
    }
    return 0;
}

// Takes a full snapshot through input_get_key_states on every call, so it follows the injected
// keys too.
int input_key_down(int code) {
    if (code < 0 || code >= INPUT_KEY_COUNT) return 0;
    char keys[INPUT_KEY_COUNT];
    input_get_key_states(keys);
    return keys[code] ? 1 : 0;
}

int input_pad_state(int pad) {
    if (!valid_pad(pad)) return 0;
    if (g_injected.enabled) return g_injected.pads[pad - 1];
    // Pad numbers are one-based; the state is read live from the controller on each call.
    SDL_GameController* c = g_pads.controllers[pad - 1];
    return c ? controller_state(c) : 0;
}

// Counts open controllers, which need not be the highest pad number when a middle slot is free;
// injected input gives the highest pad number set instead.
int input_pad_count() {
    if (g_injected.enabled) return g_injected.pad_count;
    int count = 0;
    for (SDL_GameController* c : g_pads.controllers) count += c ? 1 : 0;
    return count;
}

int input_pad_vibrate(int pad, int power, int ms) {
    if (!valid_pad(pad)) return -1;
    // Injected pads have nothing to shake; success just for pads up to the injected count.
    if (g_injected.enabled) return pad <= g_injected.pad_count ? 0 : -1;
    SDL_GameController* c = g_pads.controllers[pad - 1];
    if (!c) return -1;
    if (power < 0) power = 0;
    if (power > INPUT_VIBRATE_MAX) power = INPUT_VIBRATE_MAX;
    if (ms < 0) ms = 0;
    // Power is clamped to 0..1000 and scaled: 500 gives 500 * 65535 / 1000 = 32767, with both
    // motors at the same strength.
    Uint16 strength = Uint16(power * 0xFFFF / INPUT_VIBRATE_MAX);
    // A pad without rumble simply stays still.
    SDL_GameControllerRumble(c, strength, strength, Uint32(ms));
    return 0;
}

void kit_test_use_injected_input(bool enabled) {
    g_injected.enabled = enabled;
}

void kit_test_set_key(int code, bool down) {
    if (code >= 0 && code < INPUT_KEY_COUNT) g_injected.keys[code] = down;
}

// pad_count only grows here, to the highest pad given a state; kit_test_clear_input resets it.
void kit_test_set_pad(int pad, int state) {
    if (!valid_pad(pad)) return;
    g_injected.pads[pad - 1] = state;
    if (pad > g_injected.pad_count) g_injected.pad_count = pad;
}

// Clears injected keys and pads but keeps whether injection is on.
void kit_test_clear_input() {
    bool enabled = g_injected.enabled;
    g_injected = Injected{};
    g_injected.enabled = enabled;
}
