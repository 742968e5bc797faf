// The kit's system operations: start and shut-down, window mode, title and sizing,
// message processing with the pause of an inactive window, waits, and the two
// message boxes (which also work before the kit starts).
#include <SDL.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/input_events.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "platform/window.h"

namespace {

constexpr int SYS_TEXT_MAX = 1024;
constexpr int SYS_PAUSE_WAIT_MS = 50;

struct SystemState {
    bool windowed = false;  // the kit's default is full screen
    bool started = false;
    bool closed = false;    // the window was closed or the process asked to quit
    bool inactive = false;  // the window lost the input focus
};

struct MessageBoxScript {
    bool scripted = false;
    int answer = 0;
    int count = 0;
    char last_text[SYS_TEXT_MAX] = {};
};

SystemState g_system;
MessageBoxScript g_message_box;
std::atomic<int> g_pump_count{0};  // read by tests from other threads

// Plain ASCII reads the same in CP932 and UTF-8.
void to_utf8(const char* in, char* out, int out_size) {
    if (!in) in = "";
    bool ascii = true;
    for (const char* p = in; *p; ++p) ascii = ascii && (static_cast<unsigned char>(*p) < 0x80);
    if (ascii) {
        SDL_strlcpy(out, in, size_t(out_size));
    } else {
        plat_cp932_to_utf8(in, out, out_size);
    }
}

void handle_event(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            g_system.closed = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) g_system.closed = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) g_system.inactive = true;
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) g_system.inactive = false;
            break;
        default:
            break;
    }
    plat_input_event(e);
}

void drain_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle_event(e);
    net_poll();
}

int show_message_box(const char* text, const char* caption, Uint32 flags,
                     const SDL_MessageBoxButtonData* buttons, int button_count) {
    ++g_message_box.count;
    SDL_strlcpy(g_message_box.last_text, text ? text : "", sizeof g_message_box.last_text);
    if (g_message_box.scripted) return g_message_box.answer;
    char text8[SYS_TEXT_MAX * 2];
    char caption8[SYS_TEXT_MAX * 2];
    to_utf8(text, text8, sizeof text8);
    to_utf8(caption, caption8, sizeof caption8);
    SDL_MessageBoxData data{};
    data.flags = flags;
    data.window = nullptr;
    data.title = caption8;
    data.message = text8;
    data.numbuttons = button_count;
    data.buttons = buttons;
    int pressed = 0;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return 0;
    return pressed < 0 ? 0 : pressed;  // closing the box without a button counts as not shown
}

// A test's hook, run at the end of every message pump.
void (*g_pump_hook)() = nullptr;

}  // namespace

int ChangeWindowMode(int windowed) {
    g_system.windowed = windowed != 0;
    if (g_system.started) plat_window_set_fullscreen(!g_system.windowed);
    return 0;
}

int sys_init() {
    if (g_system.started) return -1;
    plat_log_restart();
    plat_log("Glimmerfray starting");
    // SDL drops pad input while no window has the focus, which a window without a window
    // manager (or the dummy driver) never gets; an inactive game pauses anyway.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) != 0) {
        plat_log("SDL_Init failed: %s", SDL_GetError());
        SDL_Quit();
        return -1;
    }
    if (!plat_window_open(g_system.windowed)) {
        SDL_Quit();
        return -1;
    }
    g_system.started = true;
    g_system.closed = false;
    g_system.inactive = false;
    plat_input_startup();
    snd_startup();
    text_startup();
    plat_log("started");
    return 0;
}

int sys_set_window_title(const char* title) {
    if (!plat_window()) return -1;
    char title8[SYS_TEXT_MAX * 2];
    to_utf8(title, title8, sizeof title8);
    SDL_SetWindowTitle(plat_window(), title8);
    return 0;
}

// The picture is always scaled to the window with its shape kept, so scale_picture
// asks for nothing more.
int sys_set_window_resizable(int resizable, int) {
    if (!plat_window()) return -1;
    SDL_SetWindowResizable(plat_window(), resizable ? SDL_TRUE : SDL_FALSE);
    return 0;
}

int sys_pump_messages() {
    g_pump_count.fetch_add(1, std::memory_order_relaxed);
    if (!g_system.started) return -1;
    drain_events();
    // An inactive window holds the game still but keeps answering its messages.
    while (g_system.inactive && !g_system.closed) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, SYS_PAUSE_WAIT_MS)) handle_event(e);
        drain_events();
    }
    if (g_pump_hook) g_pump_hook();
    return g_system.closed ? -1 : 0;
}

int sys_wait_ms(int ms) {
    if (!g_system.started) {
        if (ms > 0) SDL_Delay(Uint32(ms));
        return 0;
    }
    Uint64 start = SDL_GetTicks64();
    Uint64 end = start + Uint64(ms > 0 ? ms : 0);
    for (;;) {
        drain_events();
        if (g_system.closed) return -1;
        Uint64 now = SDL_GetTicks64();
        if (now >= end) return 0;
        Uint64 left = end - now;
        SDL_Delay(Uint32(left < 5 ? left : 5));
    }
}

int sys_end() {
    if (!g_system.started) return 0;
    net_shutdown();
    snd_shutdown();
    text_shutdown();
    gfx_shutdown();
    plat_input_shutdown();
    plat_window_close();
    plat_log("ended");
    SDL_Quit();
    // A later start is a new run, with the kit's default mode again.
    g_system = SystemState{};
    return 0;
}

void sys_log(const char* format, ...) {
    char line[SYS_TEXT_MAX];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    plat_log("%s", line);
}

int sys_message_box_yes_no(const char* text, const char* caption) {
    // SDL has no question icon; the information icon is the nearest.
    static const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, MSGBOX_YES, "はい"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, MSGBOX_NO, "いいえ"},
    };
    return show_message_box(text, caption, SDL_MESSAGEBOX_INFORMATION, buttons, 2);
}

int sys_message_box_ok(const char* text, const char* caption) {
    static const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT,
         MSGBOX_OK, "OK"},
    };
    return show_message_box(text, caption, SDL_MESSAGEBOX_WARNING, buttons, 1);
}

void kit_test_set_pump_hook(void (*hook)()) {
    g_pump_hook = hook;
}

void kit_test_script_message_box(int answer) {
    g_message_box.scripted = true;
    g_message_box.answer = answer;
}

int kit_test_message_box_count() {
    return g_message_box.count;
}
const char* kit_test_last_message_box_text() {
    return g_message_box.last_text;
}

int kit_test_pump_count() {
    return g_pump_count.load(std::memory_order_relaxed);
}
