// A copy of the game for the two-process network tests: it starts the game as the program
// does (the start-up question answered "window"), puts it in a given scene and runs the
// real frame loop, with injected keys and pads and checks of the game state taken from a
// script. Two of these, one listening and one connecting on 127.0.0.1, play a session.
//
//   glimmerfray_net_peer --script FILE [--dir RUN_DIR] [--port PORT] [--sync DIR]
//                        [--limit SECONDS]
//   glimmerfray_net_peer --free-port        prints a TCP port free on 127.0.0.1
//
// Script: one command a line, '#' starts a comment. Input set by a command is held until
// changed and counted by the passes that follow. Once the frame loop has ended (the window
// closed or the game quit) passes run no more: until and await then fail.
//   scene NAME|ID                 g_scene := the scene (title, net_menu, net_connect,
//                                 net_listen, net_client, entry, stage_select, battle, finish)
//   key KEY down|up               a key (esc space return backspace z x r a s period slash
//                                 up down left right 0-9, or a DirectInput code)
//   pad N SLOT down|up            pad 1-4: decide back extra button4 up down left right
//   tap KEY                       the key down for one pass, then up for one pass
//   tap_pad N SLOT                the same for a pad input
//   type NUMBER                   digits and Return, typed into the connect scene's address
//                                 entry when a pass runs it
//   pass [N]                      N passes of the frame loop (1 when left out)
//   until FIELD OP VALUE [MAX]    passes until the condition holds; fails after MAX (600)
//   expect FIELD OP VALUE         fails unless the condition holds now
//   set FIELD VALUE               writes a number field
//   mark NAME                     creates NAME in the sync folder (the other peer awaits it)
//   await NAME [MAX]              passes until NAME exists in the sync folder; MAX (3600)
//   print FIELD...                writes the fields' values
//   pacing on|off                 60 passes a second (the default), or as fast as they run
//   listen                        opens the listening socket on the port (0: any free one)
//                                 and writes the port it got to the file "port" in the sync
//                                 folder, before the listen scene runs; later listens take
//                                 the same port
//   port_from NAME                the port to connect to, read from NAME in the sync folder
//   away_until NAME [MAX]         the window loses the input focus (an event in SDL's queue)
//                                 and gets it back once NAME exists in the sync folder; one
//                                 pass runs meanwhile, held still by the kit as an inactive
//                                 window is; fails when NAME is not there after MAX s (600)
//   remember FIELD                keeps the field's value, for remembered below
//   repeat N ... end              the lines between run N times (blocks may nest)
// A VALUE written remembered+N (or remembered-N) is N from the value kept by remember.
// OP is one of == != < <= > >=; a scene is compared by name or id. FIELD is a number field (scene
// frame stage net_mode net_handle net_length net_cursor title_phase battle_type start_lives
// time_limit players.N.x y lives facing airborne vx vy score held_weapon in_play remote invincible
// weapons.N.x y exists fired owner kind vx vy, ended: 1 once the frame loop has ended,
// open_fds: the process's open file descriptors),
// or a text field compared with == or != (message: the greeting buffer as UTF-8;
// peer_ip: a.b.c.d).
// Every command is echoed with "ok" or "FAIL"; the first failure ends the script. The
// exit code is 0 when every command passed, 1 after a failure, 2 for a bad script or
// command line, 3 when the time limit ran out.
#include <arpa/inet.h>
#include <SDL.h>
#include <iconv.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "battle/records.h"
#include "net/net_scenes.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "shell/counters.h"
#include "shell/game.h"
#include "tests/open_fds_test_util.h"

namespace {

constexpr int PEER_DEFAULT_UNTIL = 600;
constexpr int PEER_DEFAULT_AWAIT = 3600;
constexpr int PEER_DEFAULT_LIMIT_S = 50;
constexpr int PEER_DEFAULT_AWAY_UNTIL_S = 600;
constexpr int PEER_AWAY_LOOK_MS = 20;  // how often an away window looks for its mark

volatile sig_atomic_t g_script_line = 0;

void on_time_limit(int) {
    char text[64];
    int n = std::snprintf(text, sizeof text, "FAIL time limit ran out at line %d\n",
                          int(g_script_line));
    if (n > 0 && write(STDOUT_FILENO, text, size_t(n)) < 0) _exit(3);
    _exit(3);
}

struct Named {
    const char* name;
    int value;
};

const Named PEER_SCENES[] = {
    {"title", SCENE_TITLE},
    {"battle", SCENE_BATTLE},
    {"options", SCENE_OPTIONS},
    {"net_menu", SCENE_NET_MENU},
    {"net_connect", SCENE_NET_CONNECT},
    {"net_listen", SCENE_NET_LISTEN},
    {"net_client", SCENE_NET_CLIENT},
    {"entry", SCENE_ENTRY},
    {"finish", SCENE_FINISH},
    {"stage_select", SCENE_STAGE_SELECT},
    {"quit", SCENE_QUIT},
};

const Named PEER_KEYS[] = {
    {"esc", KEY_ESC},     {"space", KEY_SPACE},
    {"return", 0x1C},     {"backspace", 0x0E},
    {"z", KEY_Z},         {"x", KEY_X},
    {"r", KEY_R},         {"a", KEY_A},
    {"s", KEY_S},         {"period", KEY_PERIOD},
    {"slash", KEY_SLASH}, {"up", KEY_UP},
    {"down", KEY_DOWN},   {"left", KEY_LEFT},
    {"right", KEY_RIGHT}, {"1", 0x02},
    {"2", 0x03},          {"3", 0x04},
    {"4", 0x05},          {"5", 0x06},
    {"6", 0x07},          {"7", 0x08},
    {"8", 0x09},          {"9", 0x0A},
    {"0", 0x0B},
};

const Named PEER_PAD_SLOTS[] = {
    {"decide", PAD_BUTTON2},  {"back", PAD_BUTTON3}, {"extra", PAD_BUTTON1},
    {"button4", PAD_BUTTON4}, {"up", PAD_UP},        {"down", PAD_DOWN},
    {"left", PAD_LEFT},       {"right", PAD_RIGHT},
};

// A name of the table, or a plain number.
bool lookup(const Named* table, size_t count, const std::string& word, int& out) {
    for (size_t i = 0; i < count; ++i) {
        if (word == table[i].name) {
            out = table[i].value;
            return true;
        }
    }
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 0);
    if (word.empty() || *end != 0) return false;
    out = int(v);
    return true;
}

template <size_t N>
bool lookup(const Named (&table)[N], const std::string& word, int& out) {
    return lookup(table, N, word, out);
}

enum class Kind { I32, U8, F64 };

struct Scalar {
    const char* name;
    void* at;
    Kind kind;
};

const Scalar PEER_SCALARS[] = {
    {"scene", &g_scene, Kind::I32},
    {"frame", &g_frame, Kind::I32},
    {"stage", &g_stage, Kind::I32},
    {"net_mode", &g_net_mode, Kind::U8},
    {"net_handle", &g_net_handle, Kind::I32},
    {"net_length", &g_net_length, Kind::I32},
    {"net_cursor", &g_net_cursor, Kind::I32},
    {"title_phase", &g_title_phase, Kind::U8},
    {"battle_type", &g_battle_type, Kind::I32},
    {"start_lives", &g_start_lives, Kind::I32},
    {"time_limit", &g_time_limit, Kind::I32},
};

struct Member {
    const char* name;
    size_t offset;
    Kind kind;
};

const Member PEER_PLAYER_FIELDS[] = {
    {"x", offsetof(Player, x), Kind::I32},
    {"y", offsetof(Player, y), Kind::I32},
    {"lives", offsetof(Player, lives), Kind::I32},
    {"facing", offsetof(Player, facing), Kind::U8},
    {"airborne", offsetof(Player, airborne), Kind::U8},
    {"vx", offsetof(Player, vx), Kind::F64},
    {"vy", offsetof(Player, vy), Kind::F64},
    {"score", offsetof(Player, score), Kind::I32},
    {"held_weapon", offsetof(Player, held_weapon), Kind::I32},
    {"in_play", offsetof(Player, in_play), Kind::U8},
    {"remote", offsetof(Player, remote), Kind::U8},
    {"invincible", offsetof(Player, invincible), Kind::U8},
};

const Member PEER_WEAPON_FIELDS[] = {
    {"x", offsetof(Weapon, x), Kind::I32},          {"y", offsetof(Weapon, y), Kind::I32},
    {"exists", offsetof(Weapon, exists), Kind::U8}, {"fired", offsetof(Weapon, fired), Kind::U8},
    {"owner", offsetof(Weapon, owner), Kind::I32},  {"kind", offsetof(Weapon, kind), Kind::I32},
    {"vx", offsetof(Weapon, vx), Kind::F64},        {"vy", offsetof(Weapon, vy), Kind::F64},
};

// Where a number field lives; `at` is null for a name the harness does not know.
struct FieldRef {
    void* at = nullptr;
    Kind kind = Kind::I32;
};

template <size_t N>
FieldRef member_of(void* record, const Member (&members)[N], const std::string& name) {
    for (const Member& m : members) {
        if (name == m.name) return {static_cast<char*>(record) + m.offset, m.kind};
    }
    return {};
}

// The process's open descriptors, counted when the field is read.
int32_t g_open_fds = 0;

FieldRef number_field(const std::string& name) {
    if (name == "open_fds") {
        g_open_fds = open_fds();
        return {&g_open_fds, Kind::I32};
    }
    for (const Scalar& s : PEER_SCALARS) {
        if (name == s.name) return {s.at, s.kind};
    }
    // players.N.member and weapons.N.member
    size_t dot1 = name.find('.');
    size_t dot2 = name.find('.', dot1 == std::string::npos ? dot1 : dot1 + 1);
    if (dot1 == std::string::npos || dot2 == std::string::npos) return {};
    const std::string table = name.substr(0, dot1);
    const std::string member = name.substr(dot2 + 1);
    int index = 0;
    if (!lookup(nullptr, 0, name.substr(dot1 + 1, dot2 - dot1 - 1), index)) return {};
    if (table == "players" && index >= 0 && index < PLAYER_COUNT)
        return member_of(&g_players[index], PEER_PLAYER_FIELDS, member);
    if (table == "weapons" && index >= 0 && index < WEAPON_SLOT_COUNT)
        return member_of(&g_weapons[index], PEER_WEAPON_FIELDS, member);
    return {};
}

double read_number(FieldRef f) {
    switch (f.kind) {
        case Kind::I32: {
            int32_t v;
            std::memcpy(&v, f.at, sizeof v);
            return v;
        }
        case Kind::U8:
            return *static_cast<uint8_t*>(f.at);
        case Kind::F64: {
            double v;
            std::memcpy(&v, f.at, sizeof v);
            return v;
        }
    }
    return 0;
}

void write_number(FieldRef f, double value) {
    if (f.kind == Kind::I32) {
        int32_t v = int32_t(value);
        std::memcpy(f.at, &v, sizeof v);
    } else if (f.kind == Kind::U8) {
        *static_cast<uint8_t*>(f.at) = uint8_t(value);
    } else {
        std::memcpy(f.at, &value, sizeof value);
    }
}

// The greeting buffer as UTF-8, up to its first zero or its end.
std::string message_text() {
    size_t length = strnlen(g_net_message, sizeof g_net_message);
    std::string in(g_net_message, length);
    std::string out(length * 3 + 1, '\0');
    iconv_t conv = iconv_open("UTF-8", "CP932");
    if (conv == reinterpret_cast<iconv_t>(-1)) return "?";
    char* src = in.data();
    size_t src_left = in.size();
    char* dst = out.data();
    size_t dst_left = out.size() - 1;
    size_t r = iconv(conv, &src, &src_left, &dst, &dst_left);
    iconv_close(conv);
    if (r == size_t(-1)) return "?";
    out.resize(out.size() - 1 - dst_left);
    return out;
}

struct Peer {
    std::string sync_dir = ".";
    double remembered = 0;
    bool ended = false;
    int passes = 0;
    int pad_words[PAD_COUNT] = {};
    std::vector<int> typed;  // key codes for the number entry of the next pass
};

// Text fields and the loop's own state; false when the name is none of them.
bool text_field(const Peer& peer, const std::string& name, std::string& out) {
    char text[32];
    if (name == "message") {
        out = message_text();
    } else if (name == "peer_ip") {
        std::snprintf(text, sizeof text, "%d.%d.%d.%d", g_peer_ip[0], g_peer_ip[1], g_peer_ip[2],
                      g_peer_ip[3]);
        out = text;
    } else if (name == "ended") {
        out = peer.ended ? "1" : "0";
    } else {
        return false;
    }
    return true;
}

std::string field_value(const Peer& peer, const std::string& name) {
    std::string text;
    if (text_field(peer, name, text)) return text;
    FieldRef f = number_field(name);
    if (f.at == nullptr) return "<unknown field>";
    std::ostringstream out;
    out << read_number(f);
    return out.str();
}

// The condition FIELD OP VALUE; `bad` is set for a field or operator the harness lacks.
bool holds(const Peer& peer, const std::string& name, const std::string& op,
           const std::string& value, bool& bad) {
    bad = false;
    std::string text;
    const bool is_text = text_field(peer, name, text) && name != "ended";
    if (is_text) {
        if (op == "==") return text == value;
        if (op == "!=") return text != value;
        bad = true;
        return false;
    }
    double have = 0;
    if (name == "ended") {
        have = peer.ended ? 1 : 0;
    } else {
        FieldRef f = number_field(name);
        if (f.at == nullptr) {
            bad = true;
            return false;
        }
        have = read_number(f);
    }
    // remembered, remembered+N, remembered-N: relative to the value kept by remember.
    const std::string kept = "remembered";
    const bool relative = value.compare(0, kept.size(), kept) == 0;
    const std::string number = relative ? value.substr(kept.size()) : value;
    char* end = nullptr;
    double want = number.empty() && relative ? 0 : std::strtod(number.c_str(), &end);
    if (relative) want += peer.remembered;
    int scene = 0;
    if (name == "scene" && lookup(PEER_SCENES, value, scene)) {
        want = scene;
    } else if (!(relative && number.empty()) && (number.empty() || *end != 0)) {
        bad = true;
        return false;
    }
    if (op == "==") return have == want;
    if (op == "!=") return have != want;
    if (op == "<") return have < want;
    if (op == "<=") return have <= want;
    if (op == ">") return have > want;
    if (op == ">=") return have >= want;
    bad = true;
    return false;
}

// The number entry takes only the key presses that arrive while it runs, and the pass that
// runs it pumps the window's events first: typed numbers wait for a pass that begins in the
// connect scene's address entry, and are pushed a moment into it from a thread of their own;
// the entries then take them in turn.
constexpr int PEER_TYPE_DELAY_MS = 250;

bool pass(Peer& peer) {
    if (peer.ended) return false;
    ++peer.passes;
    std::thread typist;
    const bool address_entry =
        g_scene == SCENE_NET_CONNECT && g_net_cursor == CONNECT_ENTER_ADDRESS;
    if (address_entry && !peer.typed.empty()) {
        typist = std::thread([keys = std::move(peer.typed)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(PEER_TYPE_DELAY_MS));
            for (int code : keys) kit_test_push_key_press(code);
        });
        peer.typed.clear();
    }
    if (!run_frame()) peer.ended = true;
    if (typist.joinable()) typist.join();
    return !peer.ended;
}

int key_code_of_digit(char c) {
    return c == '0' ? 0x0B : 0x02 + (c - '1');
}

bool file_exists(const std::string& path) {
    return access(path.c_str(), F_OK) == 0;
}

// The window loses the input focus and gets it back once `mark` exists or `seconds` have
// passed; one pass runs meanwhile, held still by the kit. False when the focus event could
// not be queued.
bool hold_inactive(Peer& peer, int seconds, const std::string& mark, long long& held_ms) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    if (SDL_PushEvent(&e) != 1) return false;
    const auto start = std::chrono::steady_clock::now();
    std::thread back([start, seconds, mark] {
        const auto until = start + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until && !file_exists(mark))
            std::this_thread::sleep_for(std::chrono::milliseconds(PEER_AWAY_LOOK_MS));
        SDL_Event g{};
        g.type = SDL_WINDOWEVENT;
        g.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
        SDL_PushEvent(&g);
    });
    pass(peer);
    back.join();
    held_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    return true;
}

enum class Outcome { OK, FAIL, BAD };

// Runs one command; `detail` says what was found when it failed.
Outcome run_command(Peer& peer, std::istringstream& in, const std::string& command,
                    std::string& detail) {
    std::string a, b, c, d;
    if (command == "scene") {
        in >> a;
        int id = 0;
        if (!lookup(PEER_SCENES, a, id)) return Outcome::BAD;
        g_scene = id;
        return Outcome::OK;
    }
    if (command == "key" || command == "tap") {
        in >> a >> b;
        int code = 0;
        if (!lookup(PEER_KEYS, a, code) || code < 0 || code >= KEY_CODE_COUNT) return Outcome::BAD;
        if (command == "key") {
            if (b != "down" && b != "up") return Outcome::BAD;
            kit_test_set_key(code, b == "down");
            return Outcome::OK;
        }
        kit_test_set_key(code, true);
        if (pass(peer)) {
            kit_test_set_key(code, false);
            pass(peer);
        }
        kit_test_set_key(code, false);
        return Outcome::OK;
    }
    if (command == "pad" || command == "tap_pad") {
        in >> a >> b >> c;
        int pad = 0, slot = 0;
        if (!lookup(nullptr, 0, a, pad) || pad < 1 || pad > PAD_COUNT ||
            !lookup(PEER_PAD_SLOTS, b, slot) || slot < 0 || slot >= PAD_SLOT_COUNT)
            return Outcome::BAD;
        int& word = peer.pad_words[pad - 1];
        const int bit = PAD_SLOT_BITS[slot];
        if (command == "pad") {
            if (c != "down" && c != "up") return Outcome::BAD;
            word = c == "down" ? word | bit : word & ~bit;
            kit_test_set_pad(pad, word);
            return Outcome::OK;
        }
        kit_test_set_pad(pad, word | bit);
        if (pass(peer)) {
            kit_test_set_pad(pad, word);
            pass(peer);
        }
        kit_test_set_pad(pad, word);
        return Outcome::OK;
    }
    if (command == "type") {
        in >> a;
        if (a.empty() || a.find_first_not_of("0123456789") != std::string::npos)
            return Outcome::BAD;
        for (char digit : a) peer.typed.push_back(key_code_of_digit(digit));
        peer.typed.push_back(0x1C);  // Return
        return Outcome::OK;
    }
    if (command == "pass") {
        int n = 1;
        if (in >> a && !lookup(nullptr, 0, a, n)) return Outcome::BAD;
        for (int i = 0; i < n && pass(peer); ++i) {
        }
        return Outcome::OK;
    }
    if (command == "until" || command == "expect") {
        in >> a >> b >> c;
        int max = PEER_DEFAULT_UNTIL;
        if (command == "until" && in >> d && !lookup(nullptr, 0, d, max)) return Outcome::BAD;
        bool bad = false;
        int ran = 0;
        while (!holds(peer, a, b, c, bad)) {
            if (bad) return Outcome::BAD;
            if (command == "expect" || ran == max || !pass(peer)) {
                detail = "got " + field_value(peer, a);
                if (command == "until") detail += " after " + std::to_string(ran) + " passes";
                return Outcome::FAIL;
            }
            ++ran;
        }
        return bad ? Outcome::BAD : Outcome::OK;
    }
    if (command == "set") {
        in >> a >> b;
        FieldRef f = number_field(a);
        char* end = nullptr;
        double v = std::strtod(b.c_str(), &end);
        if (f.at == nullptr || b.empty() || *end != 0) return Outcome::BAD;
        write_number(f, v);
        return Outcome::OK;
    }
    if (command == "mark") {
        in >> a;
        if (a.empty()) return Outcome::BAD;
        std::FILE* f = std::fopen((peer.sync_dir + "/" + a).c_str(), "w");
        if (f == nullptr) return Outcome::BAD;
        std::fclose(f);
        return Outcome::OK;
    }
    if (command == "await") {
        in >> a;
        int max = PEER_DEFAULT_AWAIT;
        if (a.empty() || (in >> b && !lookup(nullptr, 0, b, max))) return Outcome::BAD;
        for (int ran = 0; !file_exists(peer.sync_dir + "/" + a); ++ran) {
            if (ran == max || !pass(peer)) {
                detail = "not there after " + std::to_string(ran) + " passes";
                return Outcome::FAIL;
            }
        }
        return Outcome::OK;
    }
    if (command == "print") {
        while (in >> a) detail += a + "=" + field_value(peer, a) + " ";
        return Outcome::OK;
    }
    if (command == "listen") {
        if (net_listen_start(g_net_port) != 0) {
            detail = "cannot listen on port " + std::to_string(g_net_port);
            return Outcome::FAIL;
        }
        const int port = kit_test_net_listen_port();
        g_net_port = port;  // every later listen takes the same port
        const std::string path = peer.sync_dir + "/port";
        std::ofstream(path + ".part") << port << "\n";
        // Renamed into place whole: the other peer never reads half a number.
        if (std::rename((path + ".part").c_str(), path.c_str()) != 0) return Outcome::BAD;
        detail = "port " + std::to_string(port);
        return Outcome::OK;
    }
    if (command == "port_from") {
        in >> a;
        std::ifstream file(peer.sync_dir + "/" + a);
        int port = 0;
        if (a.empty() || !(file >> port) || port <= 0 || port > 65535) return Outcome::BAD;
        g_net_port = port;
        detail = "port " + std::to_string(port);
        return Outcome::OK;
    }
    if (command == "away_until") {
        in >> a;
        int seconds = PEER_DEFAULT_AWAY_UNTIL_S;
        if (a.empty() || (in >> b && !lookup(nullptr, 0, b, seconds)) || seconds < 0)
            return Outcome::BAD;
        const std::string mark = peer.sync_dir + "/" + a;
        long long held_ms = 0;
        if (!hold_inactive(peer, seconds, mark, held_ms)) return Outcome::BAD;
        detail = "held " + std::to_string(held_ms) + " ms";
        if (!file_exists(mark)) {
            detail += "; " + a + " not there after " + std::to_string(seconds) + " s";
            return Outcome::FAIL;
        }
        return Outcome::OK;
    }
    if (command == "remember") {
        in >> a;
        FieldRef f = number_field(a);
        if (f.at == nullptr) return Outcome::BAD;
        peer.remembered = read_number(f);
        detail = a + "=" + field_value(peer, a);
        return Outcome::OK;
    }
    if (command == "pacing") {
        in >> a;
        if (a != "on" && a != "off") return Outcome::BAD;
        kit_test_set_present_pacing(a == "on");
        return Outcome::OK;
    }
    return Outcome::BAD;
}

// A script line without its comment, and its command word.
struct Line {
    int number;
    std::string text;
    std::string command;
};

// The line after the "end" that closes the "repeat" block opened before `from`, or
// lines.size() when it is missing.
size_t block_end(const std::vector<Line>& lines, size_t from) {
    int depth = 1;
    for (size_t i = from; i < lines.size(); ++i) {
        if (lines[i].command == "repeat") ++depth;
        if (lines[i].command == "end" && --depth == 0) return i;
    }
    return lines.size();
}

// Runs lines [from, to): 0 when every command passed, 1 after a failure, 2 for a bad one.
int run_lines(Peer& peer, const std::vector<Line>& lines, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
        const Line& line = lines[i];
        g_script_line = line.number;
        if (line.command.empty()) continue;
        std::istringstream in(line.text);
        std::string command;
        in >> command;
        if (command == "repeat") {
            int times = 0;
            std::string a;
            const size_t end = block_end(lines, i + 1);
            if (!(in >> a) || !lookup(nullptr, 0, a, times) || times < 0 || end == lines.size()) {
                std::printf("BAD line %d: %s\n", line.number, line.text.c_str());
                return 2;
            }
            for (int round = 1; round <= times; ++round) {
                std::printf("repeat line %d: round %d of %d\n", line.number, round, times);
                const int result = run_lines(peer, lines, i + 1, end);
                if (result != 0) return result;
            }
            i = end;
            continue;
        }
        if (command == "end") {
            std::printf("BAD line %d: an end without its repeat\n", line.number);
            return 2;
        }
        std::string detail;
        Outcome o = run_command(peer, in, command, detail);
        const char* word = o == Outcome::OK ? "ok" : o == Outcome::FAIL ? "FAIL" : "BAD";
        std::printf("%s line %d [pass %d]: %s%s%s\n", word, line.number, peer.passes,
                    line.text.c_str(), detail.empty() ? "" : " -- ", detail.c_str());
        std::fflush(stdout);
        if (o == Outcome::FAIL) return 1;
        if (o == Outcome::BAD) return 2;
    }
    return 0;
}

int run_script(Peer& peer, std::istream& script) {
    std::vector<Line> lines;
    std::string text;
    for (int number = 1; std::getline(script, text); ++number) {
        size_t hash = text.find('#');
        if (hash != std::string::npos) text.resize(hash);
        std::istringstream in(text);
        std::string command;
        in >> command;
        lines.push_back({number, text, command});
    }
    return run_lines(peer, lines, 0, lines.size());
}

int print_free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0) return 2;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof addr;
    int ok = bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
             getsockname(s, reinterpret_cast<sockaddr*>(&addr), &size) == 0;
    close(s);
    if (!ok) return 2;
    std::printf("%d\n", ntohs(addr.sin_port));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string script_path, dir;
    int port = NET_PORT;
    int limit = PEER_DEFAULT_LIMIT_S;
    Peer peer;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--free-port") return print_free_port();
        if (i + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", arg.c_str());
            return 2;
        }
        const std::string value = argv[++i];
        if (arg == "--script") {
            script_path = value;
        } else if (arg == "--dir") {
            dir = value;
        } else if (arg == "--port") {
            port = std::atoi(value.c_str());
        } else if (arg == "--sync") {
            peer.sync_dir = value;
        } else if (arg == "--limit") {
            limit = std::atoi(value.c_str());
        } else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    std::ifstream script(script_path);
    if (!script) {
        std::fprintf(stderr, "cannot read the script %s\n", script_path.c_str());
        return 2;
    }
    if (!dir.empty() && chdir(dir.c_str()) != 0) {
        std::perror(dir.c_str());
        return 2;
    }
    signal(SIGALRM, on_time_limit);
    alarm(unsigned(limit));
    g_net_port = port;

    kit_test_script_message_box(MSGBOX_NO);  // a window; also answers a stage-file error
    kit_test_use_injected_input(true);
    kit_test_clear_input();
    if (!start_game()) {
        std::printf("FAIL the game did not start\n");
        return 1;
    }
    if (gfx_present() != 0) {
        std::printf("FAIL the first present failed\n");
        sys_end();
        return 1;
    }
    int result = run_script(peer, script);
    if (!game_quit_requested()) sys_end();
    std::printf("%s after %d passes\n", result == 0 ? "PASSED" : "FAILED", peer.passes);
    return result;
}
