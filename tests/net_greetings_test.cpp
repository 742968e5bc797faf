// The greetings on 127.0.0.1: the listen scene and the connect scene against a raw peer
// of the test's own, which speaks the frames on the wire by hand. The scenes block while
// they wait, so the raw peer runs in a thread of its own and touches only its own socket.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "battle/records.h"
#include "menu_test_input.h"
#include "net/client_exchange.h"
#include "net/greetings.h"
#include "net/net_hooks.h"
#include "net/net_scenes.h"
#include "net_raw_peer.h"
#include "open_fds_test_util.h"
#include "test_watchdog.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "shell/game.h"
#include "shell/scenes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using net_test::frame;
using net_test::RawSocket;

constexpr int RAW_PEER_PATIENCE_MS = 5000;
constexpr int STATE_MESSAGE_BYTES = 18008;

Bytes bytes_of(const char* text, size_t size) {
    return Bytes(text, text + size);
}

// Blocking socket calls of the raw peer's own thread (the layer is the main thread's).
bool send_all(int fd, const Bytes& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool recv_exact(int fd, uint8_t* out, size_t n) {
    const int64_t end = net_test::now_ms() + RAW_PEER_PATIENCE_MS;
    size_t done = 0;
    while (done < n) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) < 0 || net_test::now_ms() > end) return false;
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t got = recv(fd, out + done, n - done, 0);
        if (got <= 0) return false;
        done += size_t(got);
    }
    return true;
}

// The next frame's payload; empty when none came whole.
Bytes recv_frame(int fd) {
    uint8_t header[4];
    if (!recv_exact(fd, header, 4)) return {};
    const uint32_t n = header[0] | header[1] << 8 | header[2] << 16 | uint32_t(header[3]) << 24;
    if (n > 1 << 20) return {};
    Bytes payload(n);
    if (!recv_exact(fd, payload.data(), n)) return {};
    return payload;
}

// The listen scene opens its port inside its blocking call: keep trying a while.
RawSocket connect_when_listening(int port) {
    const int64_t end = net_test::now_ms() + RAW_PEER_PATIENCE_MS;
    while (net_test::now_ms() < end) {
        RawSocket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_in a = net_test::loopback_address(port);
        if (connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
        net_test::sleep_ms(10);
    }
    return RawSocket{};
}

// A scene whose peer failed would wait for ever: closing the window ends its waits.
void end_the_scenes_wait() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

bool port_refuses(int port) {
    RawSocket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = net_test::loopback_address(port);
    return connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0;
}

// A connection's far end seen from a raw socket: true once the game has closed (or reset)
// its side, reading and throwing away whatever it sent before; false after ms.
bool closed_by_the_game(int fd, int ms = RAW_PEER_PATIENCE_MS) {
    const int64_t end = net_test::now_ms() + ms;
    uint8_t sink[4096];
    while (net_test::now_ms() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        ssize_t got = recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
    return false;
}

// How a raw peer ends its part: it holds the connection open, closes it or resets it.
enum class HostEnd { hold, close, reset };

// Ends the connection with a reset instead of an orderly close.
void reset(RawSocket& s) {
    linger hard{1, 0};
    setsockopt(s.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    s.reset();
}

// A stray's part on a connection it made: it sends its bytes, then closes, resets or holds
// the connection open, as told.
void act_as_stray(RawSocket& s, const Bytes& sends, HostEnd end) {
    if (!sends.empty()) send_all(s.fd, sends);
    if (end == HostEnd::reset) reset(s);
    if (end == HostEnd::close) s.reset();
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// n bytes of 'A' and, when `zero` is set, a terminating zero as the last of them.
Bytes long_greeting(size_t n, bool zero) {
    Bytes b(n, 'A');
    if (zero) b.back() = 0;
    return b;
}

// A host of the test's own for the connect scene: it accepts one connection, reads the
// client's greeting, runs `before_sending` (if any) and only then sends `after_greeting`
// (frames as the wire carries them), then ends the connection as told or holds it open
// until it goes. A peer that misses its step closes the window, which ends the scene's wait.
class RawHost {
   public:
    RawHost(Bytes after_greeting, HostEnd end, std::function<void()> before_sending = {}) {
        listener_ = net_test::raw_listen(1, port_);
        thread_ = std::thread(
            [this, bytes = std::move(after_greeting), end, before = std::move(before_sending)] {
                pollfd p{listener_.fd, POLLIN, 0};
                if (poll(&p, 1, RAW_PEER_PATIENCE_MS) != 1) return end_the_scenes_wait();
                connection_ = RawSocket(accept(listener_.fd, nullptr, nullptr));
                greeting_ = recv_frame(connection_.fd);
                if (greeting_.empty()) return end_the_scenes_wait();
                if (before) before();
                if (!send_all(connection_.fd, bytes)) return end_the_scenes_wait();
                if (end == HostEnd::reset) reset(connection_);
                if (end == HostEnd::close) connection_.reset();
            });
    }
    ~RawHost() { release(); }
    int port() const { return port_; }
    // Waits for the host's part to end; what it saw is then safe to read.
    void release() {
        if (thread_.joinable()) thread_.join();
    }
    const Bytes& greeting() const { return greeting_; }
    // Whether the client has closed (or reset) the connection it held open, waiting a bounded
    // while for the close to arrive.
    bool closed_by_the_client() {
        release();
        return connection_.fd >= 0 && closed_by_the_game(connection_.fd);
    }

   private:
    RawSocket listener_;
    int port_ = 0;
    std::thread thread_;
    RawSocket connection_;
    Bytes greeting_;
};

// A real client of the test's own: connects when the game listens, greets, and reads the
// answer; an empty answer when it did not come.
Bytes greet_as_client(int port, const Bytes& greeting, RawSocket& kept) {
    kept = connect_when_listening(port);
    if (kept.fd < 0 || !send_all(kept.fd, frame(greeting))) return {};
    return recv_frame(kept.fd);
}

void type_address(const char* parts) {
    for (const char* c = parts; *c != 0; ++c) {
        int code = *c == ' ' ? 0x1C : *c == '0' ? 0x0B : 0x02 + (*c - '1');
        ASSERT_TRUE(kit_test_push_key_press(code));
    }
}

// The connect scene, from the address entry on, with 127.0.0.1 typed: it returns once the
// connection and its greetings have ended one way or another.
void connect_to_this_machine() {
    type_address("127 0 0 1 ");
    g_scene = SCENE_NET_CONNECT;
    g_net_cursor = CONNECT_ENTER_ADDRESS;
    connect_scene();
}

class NetGreetings : public ::testing::Test {
   protected:
    void SetUp() override {
        reset_menu_state();
        kit_test_script_message_box(MSGBOX_NO);
        kit_test_use_injected_input(true);
        kit_test_clear_input();
        ASSERT_TRUE(start_game());
        kit_test_set_present_pacing(false);
    }
    void TearDown() override {
        if (peer_.joinable()) peer_.join();
        sys_end();
        g_net_port = NET_PORT;
        kit_test_use_injected_input(false);
        kit_test_set_present_pacing(true);
        reset_menu_state();
    }
    // Runs the listen scene while a client of the test's own greets it from another thread,
    // after `before` (if any): the host's answer, empty when none came.
    Bytes listen_while_a_client_greets(int port, const Bytes& greeting, RawSocket& client,
                                       const std::function<void()>& before = {}) {
        Bytes answer;
        listen_while([&] {
            if (before) before();
            answer = greet_as_client(port, greeting, client);
            if (answer.empty()) end_the_scenes_wait();
        });
        return answer;
    }
    // Runs the listen scene while the test's peers play their part from another thread.
    void listen_while(const std::function<void()>& peers) {
        peer_ = std::thread(peers);
        g_scene = SCENE_NET_LISTEN;
        listen_scene();
        peer_.join();
    }
    std::thread peer_;
};

struct ClientGreetingCase {
    const char* name;
    Bytes greeting;     // what the raw client sends as its greeting
    int length;         // g_net_length: the greeting's bytes, its zero included
    Bytes left_unread;  // what stays on the connection after the greeting
};

// The listen scene against a raw client: the greeting read up to its zero and no further
// (its first 256 bytes kept), the answer on the wire as one 15-byte frame, listening
// stopped, the title.
TEST_F(NetGreetings, HostReadsTheClientsGreetingAndAnswers) {
    TestWatchdog watchdog(60, "the listen scene's greetings");
    const Bytes greeting = bytes_of(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING);
    const Bytes after = {1, 2, 3, 0, 5};
    const ClientGreetingCase cases[] = {
        {"the client's greeting", greeting, 17, {}},
        {"the greeting and more bytes in its frame", concat({greeting, after}), 17, after},
        {"257 bytes", long_greeting(257, true), 257, {}},
        {"10,000 bytes and more", concat({long_greeting(10000, true), after}), 10000, after},
    };
    for (const ClientGreetingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(g_net_message, 'z', sizeof g_net_message);
        g_net_mode = 0;
        g_net_port = net_test::free_port();
        const int port = g_net_port;
        RawSocket client;
        g_net_cursor = 2;
        const Bytes answer = listen_while_a_client_greets(port, c.greeting, client);
        EXPECT_EQ(g_scene, SCENE_TITLE);
        EXPECT_EQ(g_net_cursor, 1);
        EXPECT_EQ(g_net_mode, 1);
        ASSERT_NE(g_net_handle, -1);
        EXPECT_EQ(g_net_length, c.length);
        const long kept = c.length < 256 ? c.length : 256;
        EXPECT_EQ(Bytes(g_net_message, g_net_message + kept),
                  Bytes(c.greeting.begin(), c.greeting.begin() + kept));
        if (kept < 256) {
            EXPECT_EQ(g_net_message[kept], 'z') << "the buffer past the greeting is kept";
        }
        const uint8_t loopback[4] = {127, 0, 0, 1};
        EXPECT_EQ(std::memcmp(g_peer_ip, loopback, 4), 0);
        ASSERT_EQ(GetNetWorkDataLength(g_net_handle), int(c.left_unread.size()));
        Bytes rest(c.left_unread.size());
        EXPECT_EQ(NetWorkRecv(g_net_handle, rest.data(), int(rest.size())), 0);
        EXPECT_EQ(rest, c.left_unread);
        EXPECT_EQ(answer, bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER));
        EXPECT_EQ(answer.size(), 15u);
        EXPECT_TRUE(port_refuses(port)) << "the listening socket was stopped";
        net_close(g_net_handle);
    }
}

// What a stray peer does on the listening port before the real client comes.
struct HostilePeer {
    const char* name;
    Bytes sends;  // raw bytes on the wire, frame headers included
    HostEnd end;  // then: stays silent (hold), closes or resets
    int count;    // peers of this kind in a row
};

Bytes header_of(uint32_t n) {
    return Bytes{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
}

const HostilePeer HOSTILE_PEERS[] = {
    {"a port scan: connect and close", {}, HostEnd::close, 1},
    {"50 connects in a row", {}, HostEnd::close, 50},
    {"a silent peer", {}, HostEnd::hold, 1},
    {"a reset in the middle of a greeting", concat({header_of(17), Bytes(5, 'A')}), HostEnd::reset,
     1},
    {"an empty frame", header_of(0), HostEnd::hold, 1},
    {"an empty greeting", frame(Bytes{0}), HostEnd::hold, 1},
    {"257 bytes without a zero, then closed", frame(long_greeting(257, false)), HostEnd::close, 1},
    {"10,000 bytes without a zero", frame(long_greeting(10000, false)), HostEnd::hold, 1},
    {"70 KiB without a zero", frame(long_greeting(70 * 1024, false)), HostEnd::hold, 1},
    {"five silent peers", {}, HostEnd::hold, 5},
};

// Stray connections come first; none of them takes the listening host, each is closed,
// and the real client that follows gets its session.
TEST_F(NetGreetings, HostListensOnPastStrayPeersForARealClient) {
    TestWatchdog watchdog(120, "the listen scene past stray peers");
    const Bytes greeting = bytes_of(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING);
    for (const HostilePeer& h : HOSTILE_PEERS) {
        SCOPED_TRACE(h.name);
        watchdog.expect(h.name);
        g_net_mode = 0;
        g_net_port = net_test::free_port();
        const int port = g_net_port;
        std::vector<RawSocket> strays;
        RawSocket client;
        g_net_cursor = 2;
        const Bytes answer = listen_while_a_client_greets(port, greeting, client, [&] {
            for (int i = 0; i < h.count; ++i) {
                RawSocket s = connect_when_listening(port);
                if (s.fd < 0) break;
                act_as_stray(s, h.sends, h.end);
                strays.push_back(std::move(s));
            }
            net_test::wait_until_accepted(port, RAW_PEER_PATIENCE_MS);  // before the client
        });
        EXPECT_EQ(answer, bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER));
        EXPECT_EQ(g_scene, SCENE_TITLE);
        EXPECT_EQ(g_net_mode, 1);
        EXPECT_EQ(g_net_length, 17);
        EXPECT_EQ(std::memcmp(g_net_message, NET_CLIENT_GREETING, 17), 0);
        EXPECT_TRUE(port_refuses(port)) << "the listening socket was stopped";
        for (RawSocket& s : strays) {
            if (s.fd >= 0) {
                EXPECT_TRUE(closed_by_the_game(s.fd)) << "a stray was left open";
            }
        }
        // The session is the real client's: its bytes come through.
        ASSERT_TRUE(send_all(client.fd, frame(Bytes{9, 8, 7})));
        EXPECT_TRUE(net_test::wait_until([] { return GetNetWorkDataLength(g_net_handle) == 3; }));
        net_close(g_net_handle);
        sys_end();
        ASSERT_TRUE(start_game());
        kit_test_set_present_pacing(false);
    }
}

// X during the greeting wait: the wait ends, and with X's counter at 1 in the next frame
// the host stops listening, closes the half-greeted connection and goes to the title.
TEST_F(NetGreetings, HostCancelsTheGreetingWaitWithX) {
    TestWatchdog watchdog(30, "X to cancel the greeting wait");
    KitInput input;
    g_net_port = net_test::free_port();
    const int port = g_net_port;
    RawSocket half;
    std::atomic<bool> closed{false};
    peer_ = std::thread([&] {
        half = connect_when_listening(port);
        if (half.fd < 0 || !send_all(half.fd, concat({header_of(17), Bytes(5, 'A')})))
            return end_the_scenes_wait();
        net_test::sleep_ms(200);  // the host is waiting for the rest of the greeting
        kit_test_set_key(KEY_X, true);
        // The next frame closes the connection; a host that keeps it waits for the rest
        // and ignores X: only closing the window ends that.
        closed = closed_by_the_game(half.fd);
        if (!closed) end_the_scenes_wait();
    });
    g_scene = SCENE_NET_LISTEN;
    g_net_cursor = 2;
    input.poll();
    listen_scene();
    EXPECT_EQ(g_scene, SCENE_NET_LISTEN) << "X was down during the wait, its counter was not 1";
    EXPECT_EQ(g_net_handle, -1);
    input.key(KEY_X);
    input.poll();
    listen_scene();
    peer_.join();
    EXPECT_EQ(g_scene, SCENE_TITLE);
    EXPECT_EQ(g_net_cursor, 1);
    EXPECT_EQ(g_net_mode, 0);
    EXPECT_TRUE(closed) << "the half-greeted connection was left open";
    EXPECT_TRUE(port_refuses(port));
}

// The port held by another program when the listen scene starts: the scene tries again
// while it waits and takes the port once it is free.
TEST_F(NetGreetings, HostTakesThePortOnceItIsFree) {
    TestWatchdog watchdog(30, "the port taken after it was freed");
    int port = 0;
    RawSocket holder = net_test::raw_listen(1, port);
    ASSERT_GE(holder.fd, 0);
    g_net_port = port;
    ASSERT_EQ(net_listen_start(port), -1) << "the port is held";
    std::atomic<bool> scene_running{false};
    Bytes answer;
    RawSocket client;
    peer_ = std::thread([&] {
        const int64_t until = net_test::now_ms() + RAW_PEER_PATIENCE_MS;
        while (!scene_running && net_test::now_ms() < until) net_test::sleep_ms(5);
        net_test::sleep_ms(300);  // the scene's first try has failed
        holder.reset();
        answer = greet_as_client(port, bytes_of(NET_CLIENT_GREETING, 17), client);
        if (answer.empty()) end_the_scenes_wait();
    });
    g_scene = SCENE_NET_LISTEN;
    scene_running = true;
    listen_scene();
    peer_.join();
    EXPECT_EQ(answer, bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER));
    EXPECT_EQ(g_scene, SCENE_TITLE);
    EXPECT_EQ(g_net_mode, 1);
}

struct HostAnswerCase {
    const char* name;
    Bytes answer;       // the host's answer as the client reads it
    Bytes wire;         // every byte the host sends after the client's greeting
    int answer_length;  // g_net_length after the answer
};

// The connect scene against a raw host: the address typed as 127, 0, 0, 1, the client's
// greeting on the wire as one 17-byte frame, the host's answer read up to its zero, then
// the start greeting (19). Whatever arrives together, the first state message stays whole
// and unread for the exchange.
TEST_F(NetGreetings, ClientGreetsAndWaitsForTheStartOfABattle) {
    TestWatchdog watchdog(60, "the connect scene's greetings");
    const Bytes answer = bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER);
    const Bytes start = bytes_of(NET_START_GREETING, sizeof NET_START_GREETING);
    const Bytes state = net_test::pattern(STATE_MESSAGE_BYTES, 3);
    const Bytes long_answer = long_greeting(257, true);
    const Bytes longer_answer = long_greeting(10000, true);
    const HostAnswerCase cases[] = {
        {"answer, start greeting and state in one send", answer,
         concat({frame(answer), frame(start), frame(state)}), 15},
        {"answer and start greeting in one frame", answer,
         concat({frame(concat({answer, start})), frame(state)}), 15},
        {"start greeting cut across two frames", answer,
         concat({frame(answer), frame(Bytes(start.begin(), start.begin() + 5)),
                 frame(concat({Bytes(start.begin() + 5, start.end()), state}))}),
         15},
        {"an answer of 257 bytes", long_answer,
         concat({frame(long_answer), frame(start), frame(state)}), 257},
        {"an answer of 10,000 bytes", longer_answer,
         concat({frame(longer_answer), frame(start), frame(state)}), 10000},
    };
    for (const HostAnswerCase& c : cases) {
        SCOPED_TRACE(c.name);
        watchdog.expect(c.name);
        std::memset(g_net_message, 'z', sizeof g_net_message);
        RawHost host(c.wire, HostEnd::hold);
        g_net_port = host.port();
        connect_to_this_machine();
        EXPECT_EQ(g_scene, SCENE_NET_CLIENT);
        EXPECT_EQ(g_net_mode, 1);
        const uint8_t loopback[4] = {127, 0, 0, 1};
        EXPECT_EQ(std::memcmp(g_peer_ip, loopback, 4), 0);
        // The start greeting over the answer's first 19 bytes; the rest is the answer's.
        EXPECT_EQ(Bytes(g_net_message, g_net_message + 19), start);
        const long kept = c.answer_length < 256 ? c.answer_length : 256;
        if (kept > 19) {
            EXPECT_EQ(Bytes(g_net_message + 19, g_net_message + kept),
                      Bytes(c.answer.begin() + 19, c.answer.begin() + kept));
        }
        EXPECT_EQ(g_net_length, 19);
        // The state message is whole and unread.
        ASSERT_TRUE(net_test::wait_until(
            [] { return GetNetWorkDataLength(g_net_handle) == STATE_MESSAGE_BYTES; }));
        EXPECT_EQ(kit_test_net_unread(g_net_handle), STATE_MESSAGE_BYTES);
        Bytes received(STATE_MESSAGE_BYTES);
        ASSERT_EQ(NetWorkRecv(g_net_handle, received.data(), STATE_MESSAGE_BYTES), 0);
        EXPECT_EQ(received, state);
        host.release();
        EXPECT_EQ(host.greeting(), bytes_of(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING));
        EXPECT_EQ(host.greeting().size(), 17u);
        net_close(g_net_handle);
        g_net_mode = 0;
    }
}

struct LostHostCase {
    const char* name;
    Bytes wire;  // what the host sends after the client's greeting
    HostEnd end;
};

// The connection lost, or an answer that never ends, during either greeting wait: the
// client closes it, forgets it and asks again.
TEST_F(NetGreetings, ClientGivesUpAConnectionLostDuringTheGreetings) {
    TestWatchdog watchdog(60, "the connect scene giving up");
    const Bytes answer = bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER);
    const LostHostCase cases[] = {
        {"closed before the answer", {}, HostEnd::close},
        {"reset before the answer", {}, HostEnd::reset},
        {"half an answer, then closed", frame(Bytes(answer.begin(), answer.begin() + 6)),
         HostEnd::close},
        {"closed before the start greeting", frame(answer), HostEnd::close},
        {"70 KiB without a zero", frame(long_greeting(70 * 1024, false)), HostEnd::hold},
        {"an answer of 70 KiB without a zero after a whole one",
         concat({frame(answer), frame(long_greeting(70 * 1024, false))}), HostEnd::hold},
    };
    for (const LostHostCase& c : cases) {
        SCOPED_TRACE(c.name);
        watchdog.expect(c.name);
        RawHost host(c.wire, c.end);
        g_net_port = host.port();
        g_net_mode = 0;
        connect_to_this_machine();
        host.release();
        EXPECT_EQ(g_scene, SCENE_NET_CONNECT);
        EXPECT_EQ(g_net_cursor, CONNECT_ASK);
        EXPECT_EQ(g_net_handle, -1);
        EXPECT_EQ(g_net_mode, 0) << "a later local battle would claim a remote slot";
        if (c.end == HostEnd::hold) {
            EXPECT_TRUE(host.closed_by_the_client());
        }
    }
}

// Nothing listens at the address: the connection fails at once and the question returns,
// with the prompt and the four numbers in the frame.
TEST_F(NetGreetings, ClientWithoutAHostAsksAgain) {
    g_net_port = net_test::free_port();
    connect_to_this_machine();
    EXPECT_EQ(g_scene, SCENE_NET_CONNECT);
    EXPECT_EQ(g_net_cursor, CONNECT_ASK);
    EXPECT_EQ(g_net_handle, -1);
    EXPECT_EQ(g_net_mode, 0);
    EXPECT_EQ(g_peer_ip[0], 127);
    EXPECT_EQ(g_peer_ip[3], 1);
    // The frame: the prompt line at (30, 220) and "127." "0." "0." "1." at x 30, 65, 100, 135.
    std::vector<uint32_t> p(size_t(GFX_SCREEN_W) * GFX_SCREEN_H);
    ASSERT_TRUE(kit_test_read_back_buffer(p.data()));
    kit_test_save_back_buffer_png(GF_TEST_OUTPUT_DIR "/net_connect_failed.png");
    std::vector<int> columns(GFX_SCREEN_W, 0);  // white pixels of the numbers' band
    int prompt_left = GFX_SCREEN_W;
    for (int y = 200; y < 280; ++y) {
        for (int x = 0; x < GFX_SCREEN_W; ++x) {
            if ((p[size_t(y) * GFX_SCREEN_W + x] & 0xFFFFFF) == 0) continue;
            if (y < 236 && x < prompt_left) prompt_left = x;
            if (y >= 244 && y < 258) ++columns[x];
        }
    }
    std::string band;
    for (int x = 20; x < 180; ++x) band += columns[x] > 0 ? '#' : '.';
    SCOPED_TRACE(band);
    EXPECT_GE(prompt_left, 30);
    EXPECT_LT(prompt_left, 34);
    auto lit = [&](int from, int to) {
        int n = 0;
        for (int x = from; x < to; ++x) n += columns[x];
        return n;
    };
    EXPECT_EQ(lit(0, 30), 0);
    for (int x : {30, 65, 100, 135}) EXPECT_GT(lit(x, x + 8), 0) << x;
    EXPECT_EQ(lit(84, 100), 0) << "between the first 0. and the second";
    EXPECT_EQ(lit(119, 135), 0) << "between the second 0. and 1.";
    EXPECT_EQ(lit(160, GFX_SCREEN_W), 0);
}

// ---- strays that keep coming ----

// A stream of strays on the listening port, one every STRAY_GAP_MS (faster than one a
// second), each sending `sends` and then closing, resetting or staying connected. It ends
// when the host stops listening (a connection refused), when told to stop, or when it has
// run its STRAY_MAX strays: the host did not act while they came.
constexpr int STRAY_GAP_MS = 300;
constexpr int STRAY_MAX = 30;
constexpr int STRAYS_BEFORE_ACTING = 5;  // the real client greets, or X is pressed, then

struct StrayKind {
    const char* name;
    Bytes sends;
    HostEnd end;
};

// One connect attempt. `refused` tells a host that stopped listening from one that took
// nothing within ms.
RawSocket connect_once(int port, int ms, bool& refused) {
    refused = false;
    RawSocket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in a = net_test::loopback_address(port);
    int err = connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 0 : errno;
    if (err == EINPROGRESS) {
        pollfd p{s.fd, POLLOUT, 0};
        socklen_t len = sizeof err;
        if (poll(&p, 1, ms) != 1) return RawSocket{};
        getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &err, &len);
    }
    refused = err == ECONNREFUSED;
    if (err != 0) return RawSocket{};
    fcntl(s.fd, F_SETFL, fcntl(s.fd, F_GETFL) & ~O_NONBLOCK);
    return s;
}

class StrayStream {
   public:
    StrayStream(int port, const StrayKind& kind) {
        thread_ = std::thread([this, port, &kind] {
            for (int i = 0; i < STRAY_MAX && !stop_; ++i) {
                if (i > 0) net_test::sleep_ms(STRAY_GAP_MS);
                bool refused = false;
                RawSocket s =
                    i == 0 ? connect_when_listening(port) : connect_once(port, 2000, refused);
                if (refused) return;  // the host has stopped listening
                if (s.fd < 0) break;
                act_as_stray(s, kind.sends, kind.end);
                if (s.fd >= 0) held_.push_back(std::move(s));
                ++count_;
            }
            ran_out_ = !stop_;
        });
    }
    ~StrayStream() { finish(); }
    int count() const { return count_; }
    // True once every stray has come without the host stopping them.
    bool ran_out() const { return ran_out_; }
    void wait_for(int strays) const {
        while (count_ < strays && !ran_out_) net_test::sleep_ms(5);
    }
    // Stops the stream; the strays still connected are then safe to look at.
    std::vector<RawSocket>& finish() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        return held_;
    }

   private:
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ran_out_{false};
    std::atomic<int> count_{0};
    std::vector<RawSocket> held_;
};

const StrayKind STRAY_KINDS[] = {
    {"strays that close", {}, HostEnd::close},
    {"strays that reset", {}, HostEnd::reset},
    {"silent strays", {}, HostEnd::hold},
    {"strays that send half a frame header", Bytes{17, 0}, HostEnd::hold},
    {"strays that send half a greeting", concat({header_of(17), Bytes(5, 'A')}), HostEnd::hold},
    {"strays that send an empty greeting", frame(Bytes{0}), HostEnd::hold},
};

// Under a stream of strays the listening host keeps its wait going: a real client that
// greets in the middle of the stream is answered, and X ends the wait, each while strays
// are still coming. Every stray is closed once the host stops listening.
TEST_F(NetGreetings, HostAnswersAndCancelsWhileStraysKeepComing) {
    TestWatchdog watchdog(200, "the listen scene under a stream of strays");
    const Bytes greeting = bytes_of(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING);
    for (const StrayKind& kind : STRAY_KINDS) {
        SCOPED_TRACE(kind.name);
        watchdog.expect(kind.name);
        {
            // A real client in the middle of the stream.
            g_net_port = net_test::free_port();
            const int port = g_net_port;
            StrayStream strays(port, kind);
            Bytes answer;
            RawSocket client;
            bool answered_amid_strays = false;
            peer_ = std::thread([&] {
                strays.wait_for(STRAYS_BEFORE_ACTING);
                answer = greet_as_client(port, greeting, client);
                answered_amid_strays = !strays.ran_out();
                if (answer.empty()) end_the_scenes_wait();
            });
            g_scene = SCENE_NET_LISTEN;
            listen_scene();
            peer_.join();
            EXPECT_EQ(answer, bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER));
            EXPECT_TRUE(answered_amid_strays) << "the answer came only once the strays stopped";
            EXPECT_EQ(g_scene, SCENE_TITLE);
            EXPECT_EQ(g_net_length, 17);
            for (RawSocket& s : strays.finish()) {
                EXPECT_TRUE(closed_by_the_game(s.fd)) << "a stray was left open";
            }
            net_drop(g_net_handle);
        }
        {
            // X in the middle of the stream: the wait ends at once, and the next frame,
            // with X's counter at 1, goes to the title.
            KitInput input;
            g_net_port = net_test::free_port();
            StrayStream strays(g_net_port, kind);
            peer_ = std::thread([&] {
                strays.wait_for(STRAYS_BEFORE_ACTING);
                kit_test_set_key(KEY_X, true);
            });
            g_scene = SCENE_NET_LISTEN;
            input.poll();
            listen_scene();
            const bool cancelled_amid_strays = !strays.ran_out();
            peer_.join();
            EXPECT_TRUE(cancelled_amid_strays) << "X was answered only once the strays stopped";
            EXPECT_EQ(g_scene, SCENE_NET_LISTEN);
            input.poll();
            listen_scene();
            EXPECT_EQ(g_scene, SCENE_TITLE);
            EXPECT_EQ(g_net_handle, -1);
            for (RawSocket& s : strays.finish()) {
                EXPECT_TRUE(closed_by_the_game(s.fd)) << "a stray was left open";
            }
        }
        sys_end();
        ASSERT_TRUE(start_game());
        kit_test_set_present_pacing(false);
    }
}

// ---- session after session ----

// One host takes session after session, more of them than the platform holds connections:
// each new listen closes the session before it (whether its client is still connected or
// has gone) and forgets what was left of it, and once X has ended the last listen the
// process holds no more descriptors than before the first.
TEST_F(NetGreetings, HostTakesSessionAfterSession) {
    TestWatchdog watchdog(120, "twenty sessions on one host");
    constexpr int SESSIONS = 20;
    const Bytes greeting = bytes_of(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING);
    text_draw(0, 0, "a", 0, 0);  // the font is open, as it is once anything was drawn
    const int fds_before = open_fds();
    g_net_port = net_test::free_port();
    const int port = g_net_port;
    RawSocket last_client;
    for (int i = 0; i < SESSIONS; ++i) {
        SCOPED_TRACE("session " + std::to_string(i + 1));
        watchdog.expect("a session after the sixteenth");
        // The session before ends half-way through a reply and a state message.
        g_host_intake.fill = 700;
        g_client.intake.fill = 9;
        const bool client_gone = i % 2 == 1;
        if (client_gone) last_client.reset();
        RawSocket client;
        const Bytes answer = listen_while_a_client_greets(port, greeting, client);
        ASSERT_EQ(answer, bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER));
        EXPECT_EQ(g_net_mode, 1);
        EXPECT_EQ(g_host_intake.fill, 0) << "a reply half taken in the last session";
        EXPECT_EQ(g_client.intake.fill, 0);
        if (last_client.fd >= 0) {
            EXPECT_TRUE(closed_by_the_game(last_client.fd)) << "the last session was kept";
        }
        last_client = std::move(client);
    }
    KitInput input;
    input.key(KEY_X);
    input.poll();
    g_scene = SCENE_NET_LISTEN;
    listen_scene();
    EXPECT_EQ(g_scene, SCENE_TITLE);
    EXPECT_EQ(g_net_handle, -1);
    EXPECT_EQ(g_net_mode, 0);
    EXPECT_TRUE(closed_by_the_game(last_client.fd));
    last_client.reset();  // the test's own end
    EXPECT_EQ(open_fds(), fds_before);
}

// ---- X in the client's waits ----

// The pump hook: X goes down at the first pump of the wait named by the greeting length it
// starts with; the pumps after it are counted, and after many the window is closed.
struct WaitWatch {
    int32_t press_at_length = 0;
    int pumps_after_press = -1;  // -1: X not pressed yet
    int32_t handle = -1;         // the connection when X went down
};
WaitWatch g_wait_watch;
constexpr int WAIT_WATCH_GIVE_UP_PUMPS = 300;

void press_x_in_the_wait() {
    WaitWatch& w = g_wait_watch;
    if (w.pumps_after_press >= 0) {
        if (++w.pumps_after_press == WAIT_WATCH_GIVE_UP_PUMPS) end_the_scenes_wait();
        return;
    }
    if (g_net_mode != 1 || g_net_length != w.press_at_length) return;
    w.handle = g_net_handle;
    w.pumps_after_press = 0;
    kit_test_set_key(KEY_X, true);
}

struct ClientWaitCase {
    const char* name;
    Bytes wire;      // what the host sends after the client's greeting
    int32_t length;  // g_net_length when X goes down: 0 before the answer, 15 after it
};

// X in either wait of the client ends it at the wait's next look at the keys: the
// connection is closed, nothing of it is left, and the title follows as after the host's X.
TEST_F(NetGreetings, ClientLeavesEitherWaitWithX) {
    TestWatchdog watchdog(60, "X in the client's waits");
    const Bytes answer = bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER);
    const ClientWaitCase cases[] = {
        {"waiting for the host's answer", {}, 0},
        {"waiting for the start greeting", frame(answer), 15},
    };
    for (const ClientWaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        watchdog.expect(c.name);
        RawHost host(c.wire, HostEnd::hold);
        g_net_port = host.port();
        g_net_length = 0;
        g_wait_watch = WaitWatch{};
        g_wait_watch.press_at_length = c.length;
        kit_test_set_pump_hook(press_x_in_the_wait);
        connect_to_this_machine();
        kit_test_set_pump_hook(nullptr);
        kit_test_set_key(KEY_X, false);
        host.release();
        ASSERT_GE(g_wait_watch.pumps_after_press, 0) << "the wait was not reached";
        EXPECT_EQ(g_wait_watch.pumps_after_press, 0) << "the wait went on after X";
        EXPECT_EQ(g_scene, SCENE_TITLE);
        EXPECT_EQ(g_net_cursor, 1);
        EXPECT_EQ(g_net_handle, -1);
        EXPECT_EQ(g_net_mode, 0);
        EXPECT_EQ(g_net_length, c.length);
        EXPECT_EQ(kit_test_net_socket(g_wait_watch.handle), -1) << "the connection was kept";
        EXPECT_EQ(net_get_peer_ip(g_wait_watch.handle, g_peer_ip), -1);
        EXPECT_TRUE(host.closed_by_the_client());
        sys_end();
        ASSERT_TRUE(start_game());
        kit_test_set_present_pacing(false);
    }
}

// A client that connects again while it holds a session: the session before is closed
// first and forgotten, and the new one is the new host's.
TEST_F(NetGreetings, ClientConnectingAgainEndsTheSessionItHeld) {
    TestWatchdog watchdog(60, "a second connection of the client");
    const Bytes wire = concat({frame(bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER)),
                               frame(bytes_of(NET_START_GREETING, sizeof NET_START_GREETING))});
    RawHost first(wire, HostEnd::hold);
    g_net_port = first.port();
    connect_to_this_machine();
    ASSERT_EQ(g_scene, SCENE_NET_CLIENT);
    const int32_t held = g_net_handle;
    g_client.intake.fill = 9;  // the session ends half-way through a state message
    RawHost second(wire, HostEnd::hold);
    g_net_port = second.port();
    connect_to_this_machine();
    EXPECT_EQ(g_scene, SCENE_NET_CLIENT);
    EXPECT_EQ(g_net_mode, 1);
    EXPECT_NE(g_net_handle, held);
    EXPECT_EQ(kit_test_net_socket(held), -1) << "the session before was kept";
    EXPECT_EQ(g_client.intake.fill, 0) << "a state message half taken in the session before";
    EXPECT_TRUE(net_test::wait_until([&] { return first.closed_by_the_client(); }));
    first.release();
    second.release();
    EXPECT_EQ(second.greeting(), bytes_of(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING));
    net_drop(g_net_handle);
}

// ---- the listening host's candidates ----

// The layer's listening socket opened before the scene runs (the scene finds it open), so
// that connections made now wait for the scene's first look.
int listen_before_the_scene() {
    g_net_mode = 0;
    g_net_port = net_test::free_port();
    EXPECT_EQ(net_listen_start(g_net_port), 0);
    return g_net_port;
}

// After a session has been made: the real client's bytes come through on it, and the kit
// starts again for the next case (also when they did not, so that the next case starts
// clean).
void expect_the_session_of(RawSocket& client) {
    if (client.fd >= 0 && send_all(client.fd, frame(Bytes{9, 8, 7}))) {
        EXPECT_TRUE(net_test::wait_until([] { return GetNetWorkDataLength(g_net_handle) == 3; }));
    } else {
        ADD_FAILURE() << "the client's connection is gone";
    }
    net_close(g_net_handle);
    sys_end();
    ASSERT_TRUE(start_game());
    kit_test_set_present_pacing(false);
}

// Four connections are held while they greet, and a fifth drops the one that came first: a
// real client that came after three strays and has sent half its greeting keeps its place
// when a fifth stray comes, however the scene's looks fell, and its session is made.
TEST_F(NetGreetings, HostKeepsAHalfGreetedClientWhenAFifthStrayComes) {
    TestWatchdog watchdog(60, "the client kept past a fifth stray");
    const Bytes greeting_frame = frame(bytes_of(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING));
    const Bytes first_half(greeting_frame.begin(), greeting_frame.begin() + 9);
    const Bytes second_half(greeting_frame.begin() + 9, greeting_frame.end());
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "the strays and the client taken in by one look"
                              : "each taken in before the next comes");
        const int port = listen_before_the_scene();
        RawSocket strays[4];
        RawSocket client;
        auto come = [&](RawSocket& s) {
            s = net_test::raw_connect(port);
            if (!together) net_test::wait_until_accepted(port, RAW_PEER_PATIENCE_MS);
        };
        auto client_comes = [&] {
            come(strays[0]);
            come(strays[1]);
            come(strays[2]);
            come(client);
            send_all(client.fd, first_half);
        };
        if (together) client_comes();
        bool oldest_dropped = false;
        Bytes answer;
        peer_ = std::thread([&] {
            if (!together) client_comes();
            net_test::wait_until_accepted(port, RAW_PEER_PATIENCE_MS);
            strays[3] = net_test::raw_connect(port);  // the fifth connection
            oldest_dropped = closed_by_the_game(strays[0].fd);
            if (!send_all(client.fd, second_half)) return end_the_scenes_wait();
            answer = recv_frame(client.fd);
            if (answer.empty()) end_the_scenes_wait();
        });
        g_scene = SCENE_NET_LISTEN;
        listen_scene();
        peer_.join();
        EXPECT_TRUE(oldest_dropped) << "the fifth connection did not drop the first";
        EXPECT_EQ(answer, bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER));
        EXPECT_EQ(g_scene, SCENE_TITLE);
        EXPECT_EQ(g_net_length, 17);
        for (int i = 1; i < 4; ++i) {
            EXPECT_TRUE(closed_by_the_game(strays[i].fd)) << "stray " << i << " was left open";
        }
        expect_the_session_of(client);
    }
}

// Every connection made so far on the port taken into the platform layer, where it waits for
// the scene's next look (the scene is not running: the test's thread moves the layer).
void accept_into_the_layer(int port) {
    EXPECT_TRUE(net_test::wait_until([port] {
        net_test::TcpRow row;
        return net_test::tcp_row(port, 0, row) && row.queue == 0;
    }));
}

// When a burst of strays meets the host's looks: the host's first look takes the newest
// four of those waiting, its next looks the rest, while more may come between two looks.
struct BurstTiming {
    const char* name;
    bool client_waits;          // the client has greeted before the host's first look
    int strays_waiting_halves;  // of the strays, 2: all wait for that look, 1: half, 0: none
};

const BurstTiming BURST_TIMINGS[] = {
    {"the client and its strays all waiting for the host's first look", true, 2},
    {"the client and half its strays waiting, the others coming while the host looks", true, 1},
    {"the client and its strays all coming while the host looks", false, 0},
};

// A real client greets whole and a burst of strays of one kind follows it at once: 4, 5 or
// 8 of them, so more than the host holds while they greet. However the host's looks fall
// among them, the client's greeting is read and answered (no stray pushes it out unread),
// and every stray is closed.
TEST_F(NetGreetings, HostAnswersAWholeGreetingThatABurstOfStraysFollows) {
    TestWatchdog watchdog(300, "a whole greeting followed by a burst of strays");
    const Bytes greeting = frame(bytes_of(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING));
    for (const StrayKind& kind : STRAY_KINDS) {
        for (const int count : {4, 5, 8}) {
            for (const BurstTiming& timing : BURST_TIMINGS) {
                const std::string name =
                    std::to_string(count) + " " + kind.name + ", " + timing.name;
                SCOPED_TRACE(name);
                watchdog.expect(kind.name);
                const int port = listen_before_the_scene();
                RawSocket client;
                std::vector<RawSocket> strays;
                auto client_greets = [&] {
                    client = net_test::raw_connect(port);
                    send_all(client.fd, greeting);
                };
                auto strays_come = [&](int n, bool each_taken_in) {
                    for (int i = 0; i < n; ++i) {
                        RawSocket s = net_test::raw_connect(port);
                        act_as_stray(s, kind.sends, kind.end);
                        if (each_taken_in) accept_into_the_layer(port);
                        strays.push_back(std::move(s));
                    }
                };
                const int waiting = count * timing.strays_waiting_halves / 2;
                if (timing.client_waits) {
                    client_greets();
                    accept_into_the_layer(port);
                    strays_come(waiting, true);
                }
                Bytes answer;
                listen_while([&] {
                    if (!timing.client_waits) client_greets();
                    strays_come(count - waiting, false);
                    answer = recv_frame(client.fd);
                    if (answer.empty()) end_the_scenes_wait();
                });
                EXPECT_EQ(answer, bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER));
                EXPECT_EQ(g_scene, SCENE_TITLE);
                EXPECT_EQ(g_net_length, 17);
                for (RawSocket& s : strays) {
                    if (s.fd >= 0 && !answer.empty()) {
                        EXPECT_TRUE(closed_by_the_game(s.fd)) << "a stray was left open";
                    }
                }
                expect_the_session_of(client);
            }
        }
    }
}

// A half-greeted client and strays, one connection at a time, each taken in and read
// before the next comes; then the client sends the rest of its greeting.
struct HalfGreetedCase {
    const char* name;
    int client_at;           // the client's place among the five connections
    bool client_sends_half;  // on connecting (else it greets only once it has been taken in)
    Bytes stray_sends;       // what each stray sends; the strays hold their connections
    int resets;              // the place of a stray that resets before the fifth comes; -1: none
    int given_up;            // the place the fifth connection closes; -1: none
};

// When a fifth connection comes, the host judges the four it holds by what each has sent:
// the one that has sent least goes (of two alike, the one held longer), and the newcomer
// keeps its place, its greeting may still be on its way. A stray that has reset frees its
// place at once: nobody is given up for the next. The half-greeted client keeps its place
// in each case, and its session is made once it has sent the rest.
TEST_F(NetGreetings, HostJudgesItsConnectionsByWhatTheySent) {
    TestWatchdog watchdog(60, "the connections judged by what they sent");
    constexpr int CONNECTIONS = 5;
    constexpr int TAKEN_IN_MS = 60;  // several of the host's looks
    const Bytes greeting = frame(bytes_of(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING));
    const Bytes first_half(greeting.begin(), greeting.begin() + 9);
    const Bytes second_half(greeting.begin() + 9, greeting.end());
    const Bytes half_a_greeting = concat({header_of(17), Bytes(5, 'A')});
    const HalfGreetedCase cases[] = {
        {"the client first, then four silent strays: the first stray goes", 0, true, {}, -1, 1},
        {"the client first, then four strays sending half a frame header: the first stray goes", 0,
         true, Bytes{17, 0}, -1, 1},
        {"the client first among strays sending half a greeting, one of which resets: the "
         "fourth stray takes its place",
         0, true, half_a_greeting, 2, -1},
        {"four strays sending half a greeting, then the client, greeting once taken in: the "
         "first stray goes",
         4, false, half_a_greeting, -1, 0},
    };
    for (const HalfGreetedCase& c : cases) {
        SCOPED_TRACE(c.name);
        watchdog.expect(c.name);
        const int port = listen_before_the_scene();
        RawSocket connections[CONNECTIONS];
        RawSocket& client = connections[c.client_at];
        bool given_up_closed = false;
        Bytes answer;
        listen_while([&] {
            for (int i = 0; i < CONNECTIONS; ++i) {
                if (i == CONNECTIONS - 1 && c.resets >= 0) {
                    const int from = net_test::local_port_of(connections[c.resets].fd);
                    reset(connections[c.resets]);
                    net_test::wait_until_the_end_arrived(port, from);
                }
                connections[i] = net_test::raw_connect(port);
                if (i == c.client_at) {
                    if (c.client_sends_half) send_all(client.fd, first_half);
                } else {
                    act_as_stray(connections[i], c.stray_sends, HostEnd::hold);
                }
                net_test::wait_until_accepted(port, RAW_PEER_PATIENCE_MS);
                net_test::sleep_ms(TAKEN_IN_MS);
            }
            if (c.given_up >= 0) given_up_closed = closed_by_the_game(connections[c.given_up].fd);
            if (!send_all(client.fd, c.client_sends_half ? second_half : greeting))
                return end_the_scenes_wait();
            answer = recv_frame(client.fd);
            if (answer.empty()) end_the_scenes_wait();
        });
        EXPECT_EQ(answer, bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER))
            << "the client was given up";
        if (c.given_up >= 0) {
            EXPECT_TRUE(given_up_closed)
                << "the fifth connection did not close place " << c.given_up;
        }
        EXPECT_EQ(g_net_length, 17);
        for (int i = 0; i < CONNECTIONS; ++i) {
            if (i != c.client_at && connections[i].fd >= 0 && !answer.empty()) {
                EXPECT_TRUE(closed_by_the_game(connections[i].fd))
                    << "stray " << i << " was left open";
            }
        }
        expect_the_session_of(client);
    }
}

// A lone peer that connects and says nothing is closed once it has waited 3 s, while the
// host listens on; a real client after it gets its session.
TEST_F(NetGreetings, HostClosesALoneSilentPeerAfterThreeSeconds) {
    TestWatchdog watchdog(60, "the silent peer closed after its patience");
    const int port = listen_before_the_scene();
    RawSocket silent;
    int64_t connected_at = 0;
    int64_t closed_after = -1;
    RawSocket client;
    const Bytes answer =
        listen_while_a_client_greets(port, bytes_of(NET_CLIENT_GREETING, 17), client, [&] {
            connected_at = net_test::now_ms();
            silent = net_test::raw_connect(port);
            if (closed_by_the_game(silent.fd, 15000))
                closed_after = net_test::now_ms() - connected_at;
        });
    EXPECT_GE(closed_after, 3000) << "closed before its 3 s, or not at all (-1)";
    EXPECT_EQ(answer, bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER));
    EXPECT_EQ(g_scene, SCENE_TITLE);
    expect_the_session_of(client);
}

// A whole greeting from a connection that has already been closed or reset when the host
// reads it does not end the wait: there is nobody to answer. The real client that comes
// next gets the session.
TEST_F(NetGreetings, HostTakesNoGreetingFromAConnectionAlreadyEnded) {
    TestWatchdog watchdog(60, "a greeting from an ended connection passed over");
    const Bytes greeting = bytes_of(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING);
    for (const HostEnd end : {HostEnd::close, HostEnd::reset}) {
        SCOPED_TRACE(end == HostEnd::close ? "closed" : "reset");
        const int port = listen_before_the_scene();
        RawSocket stray = net_test::raw_connect(port);
        ASSERT_TRUE(send_all(stray.fd, frame(greeting)));
        const int from = net_test::local_port_of(stray.fd);
        if (end == HostEnd::reset) {
            reset(stray);
        } else {
            stray.reset();
        }
        ASSERT_TRUE(net_test::wait_until_the_end_arrived(port, from));
        RawSocket client;
        const Bytes answer = listen_while_a_client_greets(port, greeting, client, [&] {
            net_test::wait_until_accepted(port, RAW_PEER_PATIENCE_MS);  // the stray first
        });
        EXPECT_EQ(answer, bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER));
        EXPECT_EQ(g_scene, SCENE_TITLE);
        expect_the_session_of(client);
    }
}

// ---- what the waits cost ----

// How often the main thread's wait looked at the window over a quiet while, read by
// another thread.
struct QuietWhile {
    int pumps = -1;
    int64_t ms = 0;
};

QuietWhile measure_quiet_while(int ms) {
    const int pumps = kit_test_pump_count();
    const int64_t start = net_test::now_ms();
    net_test::sleep_ms(ms);
    return {kit_test_pump_count() - pumps, net_test::now_ms() - start};
}

enum class Wait { for_a_client, for_a_greeting, for_the_hosts_answer };

// Each blocking wait, left alone for half a second, sleeps between its looks at the window
// and the sockets (about one look in 10 ms): it looks a bounded number of times. (A wait
// that spins looks thousands of times; a loaded machine only makes a wait look less often.)
TEST_F(NetGreetings, WaitsLeftAloneSleep) {
    TestWatchdog watchdog(60, "the waits left alone");
    constexpr int QUIET_MS = 500;
    constexpr int MS_PER_LOOK_MIN = 2;
    KitInput input;
    const struct {
        const char* name;
        Wait wait;
    } cases[] = {
        {"the host's wait for a client", Wait::for_a_client},
        {"the host's wait for a connection's greeting", Wait::for_a_greeting},
        {"the client's wait for the host's answer", Wait::for_the_hosts_answer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        watchdog.expect(c.name);
        QuietWhile quiet;
        if (c.wait == Wait::for_the_hosts_answer) {
            RawHost host(concat({frame(bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER)),
                                 frame(bytes_of(NET_START_GREETING, sizeof NET_START_GREETING))}),
                         HostEnd::hold, [&] { quiet = measure_quiet_while(QUIET_MS); });
            g_net_port = host.port();
            connect_to_this_machine();
            EXPECT_EQ(g_scene, SCENE_NET_CLIENT);
            host.release();
            net_close(g_net_handle);
            g_net_mode = 0;
        } else {
            const int port = listen_before_the_scene();
            RawSocket silent;
            std::atomic<bool> waiting{false};
            peer_ = std::thread([&] {
                const int64_t until = net_test::now_ms() + RAW_PEER_PATIENCE_MS;
                while (!waiting && net_test::now_ms() < until) net_test::sleep_ms(1);
                if (c.wait == Wait::for_a_greeting) {
                    silent = net_test::raw_connect(port);
                    net_test::wait_until_accepted(port, RAW_PEER_PATIENCE_MS);
                }
                quiet = measure_quiet_while(QUIET_MS);
                kit_test_set_key(KEY_X, true);  // ends the wait
            });
            g_scene = SCENE_NET_LISTEN;
            input.poll();
            waiting = true;
            listen_scene();
            peer_.join();
            EXPECT_EQ(g_scene, SCENE_NET_LISTEN);
            input.key(KEY_X);
            input.poll();  // the next frame cancels
            listen_scene();
            EXPECT_EQ(g_scene, SCENE_TITLE);
            input.release_all();
        }
        ASSERT_GE(quiet.pumps, 0);
        EXPECT_LE(quiet.pumps, quiet.ms / MS_PER_LOOK_MIN)
            << "the wait looked at the window " << quiet.pumps << " times in " << quiet.ms << " ms";
        RecordProperty(std::string("looks_") + std::to_string(int(c.wait)), quiet.pumps);
    }
}

}  // namespace
