// The network scenes: the network menu, the client's connect scene and the host's
// listen scene, with the greetings the two sides exchange before the first battle.
// No screen leads here; the scenes run when g_scene holds their ids.
#include "net/net_scenes.h"

#include <cstring>

#include "battle/records.h"
#include "net/greetings.h"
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

// Keeps the window answering until bytes are counted on the connection (or the count
// fails) or the window is closed; g_net_length holds the last count seen.
void wait_for_data() {
    while (sys_pump_messages() == 0) {
        g_net_length = GetNetWorkDataLength(g_net_handle);
        if (g_net_length != 0) return;
    }
}

// Takes the counted bytes into g_net_message, at most `cap`; when fewer have arrived the
// read takes nothing and the buffer keeps what it held.
void read_greeting(int32_t cap) {
    NetWorkRecv(g_net_handle, g_net_message, g_net_length < cap ? g_net_length : cap);
}

// A peer may fill all 256 bytes without a zero: the text ends at the buffer's end.
void draw_greeting() {
    char text[NET_MESSAGE_BYTES + 1];
    std::memcpy(text, g_net_message, NET_MESSAGE_BYTES);
    text[NET_MESSAGE_BYTES] = 0;
    text_draw(0, 0, text, white(), 0);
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
        g_peer_ip[i] = static_cast<uint8_t>(input_number_prompt(320, 240, 255, 0, 0));
        text_draw_format(30 + 35 * i, 240, white(), "%d.", g_peer_ip[i]);
    }
    g_net_handle = net_connect(g_peer_ip, g_net_port);
    if (g_net_handle == -1) {
        g_net_cursor = CONNECT_ASK;
        return;
    }
    g_net_mode = 1;
    send_greeting(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING);
    wait_for_data();
    read_greeting(NET_MESSAGE_BYTES);
    draw_greeting();
    // The host waits in its menus until it starts a battle. Its first state message may
    // already have followed the start greeting: only the greeting is taken, so the state
    // messages are read from their first byte.
    wait_for_data();
    read_greeting(sizeof NET_START_GREETING);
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
    net_listen_start(g_net_port);  // fails harmlessly while the socket is open
    g_net_handle = -1;
    while (sys_pump_messages() == 0) {
        if (input_key_down(KEY_X)) break;
        g_net_handle = net_accept_new();
        if (g_net_handle != -1) break;
    }
    if (g_net_handle == -1) {
        // The counter still shows the frame's start: a press cancels one frame later.
        if (g_key_frames[KEY_X] == 1) {
            net_listen_stop();
            back_to_title();
        }
        return;
    }
    g_net_mode = 1;
    net_listen_stop();
    net_get_peer_ip(g_net_handle, g_peer_ip);
    wait_for_data();
    g_net_length = GetNetWorkDataLength(g_net_handle);
    read_greeting(NET_MESSAGE_BYTES);
    draw_greeting();
    send_greeting(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER);
    back_to_title();
}
