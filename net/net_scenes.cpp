// The network scenes: the network menu, the client's connect scene and the host's
// listen scene, with the greetings the two sides exchange before the first battle.
// No screen leads here; the scenes run when g_scene holds their ids.
#include "net/net_scenes.h"

#include <time.h>

#include <cstring>

#include "battle/records.h"
#include "net/client_exchange.h"
#include "net/greeting_intake.h"
#include "net/greetings.h"
#include "net/net_hooks.h"
#include "platform/kit.h"
#include "screens/menu_input.h"
#include "shell/assets.h"
#include "shell/counters.h"
#include "shell/scenes.h"

int32_t g_net_port = NET_PORT;

namespace {

constexpr int NET_MENU_ENTRIES = 3;
constexpr int32_t NET_MENU_CURSOR_X = 80;
constexpr int32_t NET_MENU_OTHER_X = 100;
constexpr int32_t NET_MENU_CONNECT = 0;
constexpr int32_t NET_MENU_LISTEN = 1;
constexpr int32_t NET_MENU_BACK = 2;
// Every way back to the title leaves the menu's cursor on "wait for a connection".
constexpr int32_t NET_CURSOR_AFTER_TITLE = NET_MENU_LISTEN;

constexpr int NET_ADDRESS_PARTS = 4;
constexpr int NET_MESSAGE_BYTES = sizeof g_net_message;
static_assert(NET_MESSAGE_BYTES == NET_GREETING_KEPT);
// The waits sleep this long at most between two looks at the window and the sockets:
// arriving bytes wake them at once, a key or the window within a frame.
constexpr int NET_WAIT_SLEEP_MS = 10;

unsigned white() {
    return gfx_make_color(255, 255, 255);
}

void back_to_title() {
    g_scene = SCENE_TITLE;
    g_net_cursor = NET_CURSOR_AFTER_TITLE;
}

void send_greeting(const char* text, int bytes) {
    NetWorkSend(g_net_handle, text, bytes);
}

// The waits' clock (the waits are measured in time, not in frames).
int64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Takes what the connection has counted into the intake, a bounded share per pass so that
// a long greeting does not keep the window from its messages. The result is the intake's,
// or GREETING_FAILED when the connection has failed or nothing more can come.
constexpr int GREETING_FAILED = -1;
constexpr int GREETING_PASS_BYTES = 4096;

int take_greeting(int handle, GreetingIntake& intake) {
    int counted = GetNetWorkDataLength(handle);
    if (counted < 0) return GREETING_FAILED;
    if (counted == 0) return net_connection_lost(handle) != 0 ? GREETING_FAILED : GREETING_MORE;
    int available = counted < GREETING_PASS_BYTES ? counted : GREETING_PASS_BYTES;
    const int result = greeting_intake_next(intake, net_read_connection, &handle, available);
    return result == GREETING_TOO_LONG ? GREETING_FAILED : result;
}

// A whole greeting into g_net_message (at most its first 256 bytes; the rest of the buffer
// keeps what it held) and its length into g_net_length.
void keep_greeting(const GreetingIntake& intake) {
    std::memcpy(g_net_message, intake.text, size_t(greeting_kept_bytes(intake)));
    g_net_length = intake.length;
}

// A peer may fill all 256 bytes without a zero: the text ends at the buffer's end.
void draw_greeting() {
    char text[NET_MESSAGE_BYTES + 1];
    std::memcpy(text, g_net_message, NET_MESSAGE_BYTES);
    text[NET_MESSAGE_BYTES] = 0;
    text_draw(0, 0, text, white(), 0);
}

// ---- the client's waits ----

constexpr int WAIT_GREETED = 0;
constexpr int WAIT_FAILED = 1;
constexpr int WAIT_WINDOW_CLOSED = 2;
constexpr int WAIT_CANCELLED = 3;

// Keeps the window answering until the host's next greeting is whole, the connection
// fails, X is down or the window is closed. No time limit: the host may sit in its menus
// for minutes.
int wait_for_greeting() {
    static GreetingIntake intake;
    greeting_intake_reset(intake);
    while (sys_pump_messages() == 0) {
        if (input_key_down(KEY_X)) return WAIT_CANCELLED;
        const int result = take_greeting(g_net_handle, intake);
        if (result == GREETING_FAILED) return WAIT_FAILED;
        if (result == GREETING_WHOLE) {
            keep_greeting(intake);
            return WAIT_GREETED;
        }
        net_wait_events(NET_WAIT_SLEEP_MS);
    }
    return WAIT_WINDOW_CLOSED;
}

// Whatever session the game held ends: its connection is dropped at once, and nothing of
// it stays behind, or a later local battle would claim a remote slot for a peer that is
// not there, the slot it made remote would stay joined for nobody, and the next session's
// first message would be read after the last one's leftover bytes.
void end_session() {
    net_drop(g_net_handle);
    g_net_handle = -1;
    g_net_mode = 0;
    forget_host_exchange();
    reset_client_exchange();
}

// ---- the host's candidates ----

// Connections accepted while listening, each until it has greeted, failed or waited too
// long; a few at once so that a silent peer cannot hold a real client back.
struct GreetingCandidate {
    int32_t handle;  // 0: a free entry
    int64_t since_ms;
    GreetingIntake intake;
};

constexpr int NET_CANDIDATES = 4;
constexpr int64_t NET_GREETING_PATIENCE_MS = 3000;
constexpr int64_t NET_LISTEN_RETRY_MS = 1000;

GreetingCandidate g_candidates[NET_CANDIDATES];

// A candidate was never the game's peer: nothing it may still send is waited for.
void drop_candidate(GreetingCandidate& c) {
    if (c.handle != 0) net_drop(c.handle);
    c.handle = 0;
}

void drop_every_candidate() {
    for (GreetingCandidate& c : g_candidates) drop_candidate(c);
}

// Connections are numbered in the order they were accepted, so the lowest handle is the
// one that came first. A pass reports the newest first, and a bounded pass may leave older
// ones for the next: whatever the order they are taken in, the table keeps the newest
// NET_CANDIDATES, and the candidate dropped for a newcomer is the one that came first, so
// a real client among strays that came before it keeps its place.
void take_newcomer(int32_t handle, int64_t now) {
    GreetingCandidate* entry = nullptr;
    for (GreetingCandidate& c : g_candidates) {
        if (c.handle == 0) {
            entry = &c;
            break;
        }
        if (entry == nullptr || c.handle < entry->handle) entry = &c;
    }
    if (entry->handle != 0 && entry->handle > handle) {
        net_drop(handle);  // older than every candidate held: it would be the next to go
        return;
    }
    drop_candidate(*entry);
    entry->handle = handle;
    entry->since_ms = now;
    greeting_intake_reset(entry->intake);
}

// One pass takes at most a table's worth: strays that keep coming cannot keep the wait
// from the window, and those left over are taken by the next pass.
void take_new_candidates(int64_t now) {
    for (int taken = 0; taken < NET_CANDIDATES; ++taken) {
        const int handle = net_accept_new();
        if (handle == -1) return;
        take_newcomer(handle, now);
    }
}

// The handle of a candidate whose greeting is whole (taken out of the table), or -1.
// An empty greeting, a lost connection and a greeting not whole in time drop the candidate.
int32_t greeted_candidate(int64_t now) {
    for (GreetingCandidate& c : g_candidates) {
        if (c.handle == 0) continue;
        const int result = take_greeting(c.handle, c.intake);
        const bool empty = result == GREETING_WHOLE && c.intake.length == 1;
        if (result == GREETING_WHOLE && !empty && net_connection_lost(c.handle) == 0) {
            keep_greeting(c.intake);
            const int32_t handle = c.handle;
            c.handle = 0;
            return handle;
        }
        if (result != GREETING_MORE || now - c.since_ms > NET_GREETING_PATIENCE_MS)
            drop_candidate(c);
    }
    return -1;
}

// Listening has stopped: connections accepted meanwhile and every other candidate go.
void close_the_others() {
    for (int handle = net_accept_new(); handle != -1; handle = net_accept_new()) net_drop(handle);
    drop_every_candidate();
}

// What a client wait ended in: on the connection failing the address is asked for again,
// on X the title follows as after the host's X; either way the connection is gone. False
// when the connect scene goes no further.
bool client_waited(int result) {
    if (result == WAIT_FAILED || result == WAIT_CANCELLED) end_session();
    if (result == WAIT_FAILED) g_net_cursor = CONNECT_ASK;
    if (result == WAIT_CANCELLED) back_to_title();
    return result == WAIT_GREETED || result == WAIT_WINDOW_CLOSED;
}

void ask_to_connect() {
    text_draw_format(30, 220, white(), "接続を続けるならＺを、止めるならＸを押してください");
    if (key_pressed(KEY_Z)) {
        g_net_cursor = CONNECT_ENTER_ADDRESS;  // the entry starts in the next frame
    } else if (key_pressed(KEY_X)) {
        back_to_title();
    }
}

// Blocks through the address entry, the connection and both of the host's greetings.
void connect_and_greet() {
    text_draw_format(30, 220, white(), "相手のIPアドレスを４回に分けて入力してください");
    for (int i = 0; i < NET_ADDRESS_PARTS; ++i) {
        const int part = input_number_prompt(320, 240, 255, 0, 0);
        // The window was closed: the program ends, and an address nobody typed (a part read
        // as 255) is not connected to.
        if (part < 0) return;
        g_peer_ip[i] = static_cast<uint8_t>(part);
        text_draw_format(30 + 35 * i, 240, white(), "%d.", g_peer_ip[i]);
    }
    end_session();  // a session still held would be handed back by net_connect
    g_net_handle = net_connect(g_peer_ip, g_net_port);
    if (g_net_handle == -1) {
        g_net_cursor = CONNECT_ASK;
        return;
    }
    g_net_mode = 1;
    send_greeting(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING);
    if (!client_waited(wait_for_greeting())) return;
    draw_greeting();
    // The host waits in its menus until it starts a battle. Its first state message may
    // already have followed the start greeting: the greeting ends at its zero, so the
    // state messages are read from their first byte.
    if (!client_waited(wait_for_greeting())) return;
    g_scene = SCENE_NET_CLIENT;
}

}  // namespace

void network_menu_scene() {
    if (play_select_and_restart_repeat(menu_down_held()))
        g_net_cursor = (g_net_cursor + 1) % NET_MENU_ENTRIES;
    if (play_select_and_restart_repeat(menu_up_held()))
        g_net_cursor = (g_net_cursor + 2) % NET_MENU_ENTRIES;
    const unsigned grey = gfx_make_color(200, 200, 200);
    for (int i = 0; i < NET_MENU_ENTRIES; ++i) {
        g_net_menu[i].x = i == g_net_cursor ? NET_MENU_CURSOR_X : NET_MENU_OTHER_X;
    }
    for (const MenuItem& item : g_net_menu) {
        text_draw_format(item.x, item.y, item.x == NET_MENU_OTHER_X ? grey : white(), "%s",
                         item.text);
    }
    menu_count_down_repeat();
    const bool decide = menu_decide();
    if (decide && g_net_cursor == NET_MENU_CONNECT) {
        play_sound(SOUND_ENTER);
        g_scene = SCENE_NET_CONNECT;
        g_net_cursor = CONNECT_ASK;
    }
    if (decide && g_net_cursor == NET_MENU_LISTEN) {
        play_sound(SOUND_ENTER);
        g_scene = SCENE_NET_LISTEN;
    }
    if ((decide && g_net_cursor == NET_MENU_BACK) || menu_back()) {
        play_sound(SOUND_CANCEL);
        back_to_title();
    }
}

void connect_scene() {
    if (g_net_cursor == CONNECT_ENTER_ADDRESS) {
        connect_and_greet();
    } else {
        ask_to_connect();
    }
}

void listen_scene() {
    end_session();                 // listening again: the last session is over
    net_listen_start(g_net_port);  // fails harmlessly while the socket is open
    int64_t next_listen_ms = now_ms() + NET_LISTEN_RETRY_MS;
    while (sys_pump_messages() == 0) {
        if (input_key_down(KEY_X)) break;
        const int64_t now = now_ms();
        if (now >= next_listen_ms) {
            net_listen_start(g_net_port);  // the port may have been taken by another program
            next_listen_ms = now + NET_LISTEN_RETRY_MS;
        }
        take_new_candidates(now);
        g_net_handle = greeted_candidate(now);
        if (g_net_handle != -1) break;
        net_wait_events(NET_WAIT_SLEEP_MS);
    }
    if (g_net_handle == -1) {
        // The counter still shows the frame's start: a press cancels one frame later.
        if (g_key_frames[KEY_X] == 1) {
            net_listen_stop();
            close_the_others();
            back_to_title();
        }
        return;
    }
    g_net_mode = 1;
    net_listen_stop();
    close_the_others();
    net_get_peer_ip(g_net_handle, g_peer_ip);
    draw_greeting();
    send_greeting(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER);
    back_to_title();
}
