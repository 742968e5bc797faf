// The network menu, the connect scene's question and the listen scene's X, frame by
// frame with injected input, in a started kit so that their sounds and picture show.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle/records.h"
#include "menu_test_input.h"
#include "net/net_scenes.h"
#include "net_raw_peer.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "shell/assets.h"
#include "shell/game.h"
#include "shell/scenes.h"
#include "sound_fixtures.h"
#include "test_watchdog.h"

namespace {

constexpr int NET_TEST_VOICES = 8;

class NetScenes : public ::testing::Test {
   protected:
    void SetUp() override {
        reset_menu_state();
        kit_test_script_message_box(MSGBOX_NO);
        kit_test_use_injected_input(true);
        kit_test_clear_input();
        ASSERT_TRUE(start_game());
        kit_test_set_present_pacing(false);
        // Three effects of their own, held still, so every play stays counted as a voice.
        const std::vector<uint8_t> wav = sound_fixtures::constant_wav(4410, 1000);
        for (int slot : {SOUND_SELECT, SOUND_ENTER, SOUND_CANCEL}) {
            g_sounds[slot] = kit_test_sound_load_memory(wav.data(), wav.size(), NET_TEST_VOICES);
            ASSERT_GT(g_sounds[slot], 0);
        }
        kit_test_audio_hold();
    }
    void TearDown() override {
        sys_end();
        kit_test_use_injected_input(false);
        kit_test_set_present_pacing(true);
        reset_menu_state();
    }
    int plays(int slot) { return kit_test_sound_voices_playing(g_sounds[slot]); }
    // Before each case: no voice sounds, so a case counts its own plays.
    void silence() {
        for (int slot : {SOUND_SELECT, SOUND_ENTER, SOUND_CANCEL}) snd_stop(g_sounds[slot]);
    }
    void menu_frame() {
        input.poll();
        network_menu_scene();
    }
    void close_window() {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&quit), 1);
    }
    KitInput input;
    // A listen scene whose wait misses its end waits for ever.
    TestWatchdog watchdog_{60, "the network scene's wait to end"};
};

struct CursorCase {
    const char* name;
    int32_t start;
    int keys[2];  // held keys, 0 for none
    int pad;      // 0-3, with `slot` held; -1 for none
    int slot;
    int frames;
    int32_t expected;  // cursor after the frames
    int moves;         // cursor sounds
};

const CursorCase CURSOR_CASES[] = {
    {"Up on the first entry goes to the last", 0, {KEY_UP, 0}, -1, 0, 1, 2, 1},
    {"Down on the last entry goes to the first", 2, {KEY_DOWN, 0}, -1, 0, 1, 0, 1},
    {"Down once", 0, {KEY_DOWN, 0}, -1, 0, 1, 1, 1},
    {"pad 3 down", 1, {0, 0}, 2, PAD_DOWN, 1, 2, 1},
    {"pad 4 up", 1, {0, 0}, 3, PAD_UP, 1, 0, 1},
    {"held Down moves on frames 1 and 11", 0, {KEY_DOWN, 0}, -1, 0, 12, 2, 2},
    {"held Down, 10 frames: one move", 0, {KEY_DOWN, 0}, -1, 0, 10, 1, 1},
    {"Up does nothing while Down is held", 0, {KEY_UP, KEY_DOWN}, -1, 0, 12, 2, 2},
    {"Up key and pad down together", 1, {KEY_UP, 0}, 0, PAD_DOWN, 1, 2, 1},
    {"nothing held", 2, {0, 0}, -1, 0, 5, 2, 0},
};

TEST_F(NetScenes, MenuCursorWrapsAndRepeatsEveryTenFrames) {
    for (const CursorCase& c : CURSOR_CASES) {
        SCOPED_TRACE(c.name);
        reset_menu_state();
        input.release_all();
        g_scene = SCENE_NET_MENU;
        g_net_cursor = c.start;
        silence();
        for (int key : c.keys) {
            if (key != 0) input.key(key);
        }
        if (c.pad >= 0) input.pad(c.pad, c.slot);
        for (int f = 0; f < c.frames; ++f) menu_frame();
        EXPECT_EQ(g_net_cursor, c.expected);
        EXPECT_EQ(plays(SOUND_SELECT), c.moves);
        EXPECT_EQ(g_scene, SCENE_NET_MENU);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(g_net_menu[i].x, i == c.expected ? 80 : 100) << i;
    }
}

struct DecideCase {
    const char* name;
    int32_t cursor;
    int key;  // 0 for none
    int pad;  // 0-3 with `slot` pressed; -1 for none
    int slot;
    int32_t scene;
    int32_t cursor_after;
    int enter;   // plays of the enter sound
    int cancel;  // plays of the cancel sound
};

const DecideCase DECIDE_CASES[] = {
    {"Space on connect", 0, KEY_SPACE, -1, 0, SCENE_NET_CONNECT, CONNECT_ASK, 1, 0},
    {"pad 2 decide on wait", 1, 0, 1, PAD_BUTTON2, SCENE_NET_LISTEN, 1, 1, 0},
    {"Space on back", 2, KEY_SPACE, -1, 0, SCENE_TITLE, 1, 0, 1},
    {"pad 4 back on connect", 0, 0, 3, PAD_BUTTON3, SCENE_TITLE, 1, 0, 1},
    // Both steps run in order; the last write of the scene stands.
    {"decide and back on wait: the title", 1, KEY_SPACE, 0, PAD_BUTTON3, SCENE_TITLE, 1, 1, 1},
    {"decide and back on connect: the title", 0, KEY_SPACE, 2, PAD_BUTTON3, SCENE_TITLE, 1, 1, 1},
    {"Esc is not read", 0, KEY_ESC, -1, 0, SCENE_NET_MENU, 0, 0, 0},
    {"Return does not decide", 1, 0x1C, -1, 0, SCENE_NET_MENU, 1, 0, 0},
    {"extra does not decide", 1, KEY_R, 0, PAD_BUTTON1, SCENE_NET_MENU, 1, 0, 0},
};

TEST_F(NetScenes, MenuDecideAndBack) {
    for (const DecideCase& c : DECIDE_CASES) {
        SCOPED_TRACE(c.name);
        reset_menu_state();
        input.release_all();
        g_scene = SCENE_NET_MENU;
        g_net_cursor = c.cursor;
        silence();
        if (c.key != 0) input.key(c.key);
        if (c.pad >= 0) input.pad(c.pad, c.slot);
        menu_frame();
        EXPECT_EQ(g_scene, c.scene);
        EXPECT_EQ(g_net_cursor, c.cursor_after);
        EXPECT_EQ(plays(SOUND_ENTER), c.enter);
        EXPECT_EQ(plays(SOUND_CANCEL), c.cancel);
    }
}

TEST_F(NetScenes, MenuDecideHeldFromTheScreenBeforeDoesNothing) {
    g_scene = SCENE_NET_MENU;
    g_key_frames[KEY_SPACE] = 30;
    input.key(KEY_SPACE);
    for (int f = 0; f < 3; ++f) menu_frame();
    EXPECT_EQ(g_scene, SCENE_NET_MENU);
    input.release_all();
    menu_frame();
    input.key(KEY_SPACE);
    menu_frame();
    EXPECT_EQ(g_scene, SCENE_NET_CONNECT);
}

// The picture: the entry under the cursor white at x 80, the others grey at x 100, and
// nothing else anywhere on the screen.
TEST_F(NetScenes, MenuPictureShowsOnlyTheThreeEntries) {
    g_scene = SCENE_NET_MENU;
    g_net_cursor = 1;
    ASSERT_EQ(gfx_clear_screen(), 0);
    menu_frame();
    std::vector<uint32_t> p(size_t(GFX_SCREEN_W) * GFX_SCREEN_H);
    ASSERT_TRUE(kit_test_read_back_buffer(p.data()));
    const int rows[3] = {150, 180, 210};
    const uint32_t colours[3] = {0xC8C8C8, 0xFFFFFF, 0xC8C8C8};
    const int lefts[3] = {100, 80, 100};
    for (int e = 0; e < 3; ++e) {
        SCOPED_TRACE(e);
        int leftmost = GFX_SCREEN_W;
        int exact = 0;
        for (int y = rows[e]; y < rows[e] + 30; ++y) {
            for (int x = 0; x < GFX_SCREEN_W; ++x) {
                if ((p[size_t(y) * GFX_SCREEN_W + x] & 0xFFFFFF) == 0) continue;
                if (x < leftmost) leftmost = x;
                if ((p[size_t(y) * GFX_SCREEN_W + x] & 0xFFFFFF) == colours[e]) ++exact;
            }
        }
        EXPECT_GT(exact, 20) << "the entry is drawn in its colour";
        EXPECT_GE(leftmost, lefts[e]);
        EXPECT_LT(leftmost, lefts[e] + 6);
    }
    for (int y = 0; y < GFX_SCREEN_H; ++y) {
        if (y >= 150 && y < 240) continue;
        for (int x = 0; x < GFX_SCREEN_W; ++x) {
            ASSERT_EQ(p[size_t(y) * GFX_SCREEN_W + x] & 0xFFFFFF, 0u) << x << "," << y;
        }
    }
}

struct AskCase {
    const char* name;
    int keys[2];
    int32_t counter;  // each key's counter in the frame
    int32_t scene;
    int32_t cursor;
};

const AskCase ASK_CASES[] = {
    {"Z asks for the address next frame", {KEY_Z, 0}, 1, SCENE_NET_CONNECT, CONNECT_ENTER_ADDRESS},
    {"X goes back to the title", {KEY_X, 0}, 1, SCENE_TITLE, 1},
    {"Z and X: Z wins", {KEY_Z, KEY_X}, 1, SCENE_NET_CONNECT, CONNECT_ENTER_ADDRESS},
    {"Z held: no press", {KEY_Z, 0}, 2, SCENE_NET_CONNECT, CONNECT_ASK},
    {"X held: no press", {KEY_X, 0}, 7, SCENE_NET_CONNECT, CONNECT_ASK},
    {"Esc is not read", {KEY_ESC, 0}, 1, SCENE_NET_CONNECT, CONNECT_ASK},
    {"Space does not answer", {KEY_SPACE, 0}, 1, SCENE_NET_CONNECT, CONNECT_ASK},
};

TEST_F(NetScenes, ConnectQuestionZAndX) {
    for (const AskCase& c : ASK_CASES) {
        SCOPED_TRACE(c.name);
        reset_menu_state();
        g_scene = SCENE_NET_CONNECT;
        g_net_cursor = CONNECT_ASK;
        for (int key : c.keys) {
            if (key != 0) g_key_frames[key] = c.counter;
        }
        connect_scene();
        EXPECT_EQ(g_scene, c.scene);
        EXPECT_EQ(g_net_cursor, c.cursor);
        EXPECT_EQ(g_net_mode, 0);
    }
}

// The address entry typed a part at a time from the pump hook, each part once the scene has
// taken the one before, and the window closed when part `close_at` is asked for.
constexpr const char* ADDRESS_KEYS[] = {"127 ", "0 ", "0 "};  // a space for Return
constexpr uint8_t ADDRESS_PARTS[] = {127, 0, 0};
constexpr uint8_t ADDRESS_UNTYPED = 9;
struct AddressTyping {
    int close_at = 0;
    int next = 0;  // the next part to type, or to close the window at
};
AddressTyping g_typing;

// Keys pushed for the number entry: digits, and a space for Return.
void push_typed(const char* keys) {
    for (const char* c = keys; *c != 0; ++c)
        kit_test_push_key_press(*c == ' ' ? 0x1C : *c == '0' ? 0x0B : 0x02 + (*c - '1'));
}

void type_the_next_part() {
    AddressTyping& t = g_typing;
    if (t.next > t.close_at) return;
    if (t.next > 0 && g_peer_ip[t.next - 1] != ADDRESS_PARTS[t.next - 1]) return;
    if (t.next == t.close_at) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    } else {
        push_typed(ADDRESS_KEYS[t.next]);
    }
    ++t.next;
}

// The window closed while any part of the address is asked for: the program ends, and no
// connection is tried, so nothing is sent (the parts left are no address anybody typed).
TEST_F(NetScenes, AddressEntryEndedByClosingTheWindowConnectsNowhere) {
    for (int close_at = 0; close_at < 4; ++close_at) {
        SCOPED_TRACE(close_at);
        g_scene = SCENE_NET_CONNECT;
        g_net_cursor = CONNECT_ENTER_ADDRESS;
        std::memset(g_peer_ip, ADDRESS_UNTYPED, sizeof g_peer_ip);
        g_typing = AddressTyping{close_at, 0};
        input.poll();
        const int connects = kit_test_net_connect_calls();
        kit_test_set_pump_hook(type_the_next_part);
        connect_scene();
        kit_test_set_pump_hook(nullptr);
        ASSERT_EQ(g_typing.next, close_at + 1) << "the window was not closed";
        for (int i = 0; i < close_at; ++i) EXPECT_EQ(g_peer_ip[i], ADDRESS_PARTS[i]) << i;
        EXPECT_EQ(kit_test_net_connect_calls(), connects) << "a connection was tried";
        EXPECT_EQ(g_net_mode, 0);
        EXPECT_FALSE(run_frame()) << "the program went on";
        sys_end();
        ASSERT_TRUE(start_game());
        kit_test_set_present_pacing(false);
    }
}

// A host's session ended in the middle of a battle, without a new one (X in the listen
// wait, or a connection of its own that finds no host): the slot the battle start made
// remote is nobody's again, so the entry and a local battle are those of a host that never
// had a client; the players who joined at the keyboard stay joined.
TEST_F(NetScenes, SessionEndedMidBattleFreesTheRemoteSlot) {
    struct Case {
        const char* name;
        void (*end_the_session)(KitInput& keys);
    };
    const Case cases[] = {
        {"X in the listen wait",
         [](KitInput& keys) {
             g_scene = SCENE_NET_LISTEN;
             keys.key(KEY_X);
             keys.poll();
             listen_scene();
             keys.release_all();
             EXPECT_EQ(g_scene, SCENE_TITLE);
         }},
        {"connecting where no host listens",
         [](KitInput& keys) {
             g_net_port = net_test::free_port();
             g_scene = SCENE_NET_CONNECT;
             g_net_cursor = CONNECT_ENTER_ADDRESS;
             push_typed("127 0 0 1 ");
             keys.poll();
             connect_scene();
             g_net_port = NET_PORT;
             EXPECT_EQ(g_net_cursor, CONNECT_ASK);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 3P and 4P joined at the keyboard; the battle start gave 1P to the client.
        g_scene = SCENE_BATTLE;
        g_net_mode = 1;
        for (int p = 0; p < PLAYER_COUNT; ++p) {
            g_players[p].in_play = p != 1;
            g_players[p].remote = p == 0;
        }
        c.end_the_session(input);
        EXPECT_EQ(g_net_mode, 0);
        EXPECT_EQ(g_players[0].remote, 0);
        EXPECT_EQ(g_players[0].in_play, 0) << "1P shows as joined on the entry";
        EXPECT_EQ(g_players[1].in_play, 0);
        EXPECT_EQ(g_players[2].in_play, 1);
        EXPECT_EQ(g_players[3].in_play, 1);
    }
}

// The listen scene's wait ends when X is down at that moment; the scene leaves only when
// X's counter is 1, so a press made during the wait cancels one frame later.
TEST_F(NetScenes, ListenCancelledByXOneFrameAfterThePress) {
    g_scene = SCENE_NET_LISTEN;
    g_net_cursor = 1;
    input.poll();
    kit_test_set_key(KEY_X, true);  // pressed during the wait: the counters still say up
    listen_scene();
    EXPECT_EQ(g_scene, SCENE_NET_LISTEN);
    EXPECT_EQ(g_net_handle, -1);
    input.key(KEY_X);
    input.poll();  // the next frame counts the press
    listen_scene();
    EXPECT_EQ(g_scene, SCENE_TITLE);
    EXPECT_EQ(g_net_cursor, 1);
    EXPECT_EQ(g_net_mode, 0);
}

TEST_F(NetScenes, ListenWithXHeldLongerOrEscStays) {
    struct Case {
        const char* name;
        int key;
        int frames;  // frames the key has been held when the scene runs
    };
    for (Case c : {Case{"X held from before", KEY_X, 2}, Case{"Esc pressed", KEY_ESC, 1}}) {
        SCOPED_TRACE(c.name);
        reset_menu_state();
        g_scene = SCENE_NET_LISTEN;
        g_net_cursor = 2;
        input.release_all();
        input.key(c.key);
        for (int f = 0; f < c.frames; ++f) input.poll();
        ASSERT_EQ(g_key_frames[c.key], c.frames);
        kit_test_set_key(KEY_X, true);  // ends the wait at once
        listen_scene();
        EXPECT_EQ(g_scene, SCENE_NET_LISTEN);
        EXPECT_EQ(g_net_cursor, 2);
        input.release_all();
    }
}

// Closing the window ends the wait; the frame loop then ends the program.
TEST_F(NetScenes, ListenEndsItsWaitWhenTheWindowIsClosed) {
    g_scene = SCENE_NET_LISTEN;
    close_window();
    listen_scene();
    EXPECT_EQ(g_scene, SCENE_NET_LISTEN);
    EXPECT_EQ(g_net_handle, -1);
    EXPECT_FALSE(run_frame());
}

}  // namespace
