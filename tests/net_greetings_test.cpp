// The greetings on 127.0.0.1: the listen scene and the connect scene against a raw peer
// of the test's own, which speaks the frames on the wire by hand. The scenes block while
// they wait, so the raw peer runs in a thread of its own and touches only its own socket.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "battle/records.h"
#include "menu_test_input.h"
#include "net/greetings.h"
#include "net/net_scenes.h"
#include "net_raw_peer.h"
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

void type_address(const char* parts) {
    for (const char* c = parts; *c != 0; ++c) {
        int code = *c == ' ' ? 0x1C : *c == '0' ? 0x0B : 0x02 + (*c - '1');
        ASSERT_TRUE(kit_test_push_key_press(code));
    }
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
    std::thread peer_;
};

struct ClientGreetingCase {
    const char* name;
    Bytes greeting;  // what the raw client sends as its greeting
    int counted;     // g_net_length
    int taken;       // bytes read into the greeting buffer
};

// The listen scene against a raw client: the greeting counted and read (at most 256 bytes,
// the rest left on the connection; a text without a zero drawn without reading past the
// buffer), the answer on the wire as one 15-byte frame, listening stopped, the title.
TEST_F(NetGreetings, HostReadsTheClientsGreetingAndAnswers) {
    const ClientGreetingCase cases[] = {
        {"the client's greeting", bytes_of(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING), 17,
         17},
        {"300 bytes without a zero", Bytes(300, 'A'), 300, 256},
    };
    for (const ClientGreetingCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(g_net_message, 0, sizeof g_net_message);
        g_net_mode = 0;
        g_net_port = net_test::free_port();
        const int port = g_net_port;
        Bytes answer;
        peer_ = std::thread([&answer, &c, port] {
            RawSocket s = connect_when_listening(port);
            if (s.fd >= 0 && send_all(s.fd, frame(c.greeting))) answer = recv_frame(s.fd);
            if (answer.empty()) end_the_scenes_wait();
        });
        g_scene = SCENE_NET_LISTEN;
        g_net_cursor = 2;
        listen_scene();
        peer_.join();
        EXPECT_EQ(g_scene, SCENE_TITLE);
        EXPECT_EQ(g_net_cursor, 1);
        EXPECT_EQ(g_net_mode, 1);
        ASSERT_NE(g_net_handle, -1);
        EXPECT_EQ(g_net_length, c.counted);
        EXPECT_EQ(std::memcmp(g_net_message, c.greeting.data(), size_t(c.taken)), 0);
        const uint8_t loopback[4] = {127, 0, 0, 1};
        EXPECT_EQ(std::memcmp(g_peer_ip, loopback, 4), 0);
        EXPECT_EQ(GetNetWorkDataLength(g_net_handle), c.counted - c.taken);
        EXPECT_EQ(answer, bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER));
        EXPECT_EQ(answer.size(), 15u);
        EXPECT_TRUE(port_refuses(port)) << "the listening socket was stopped";
        net_close(g_net_handle);
    }
}

// The connect scene against a raw host: the address typed as 127, 0, 0, 1, the client's
// greeting on the wire as one 17-byte frame, the host's answer read (15 bytes), then the
// start greeting (19). The host's first state message may come with the start greeting:
// it stays whole on the connection for the exchange.
TEST_F(NetGreetings, ClientGreetsAndWaitsForTheStartOfABattle) {
    int port = 0;
    RawSocket listener = net_test::raw_listen(1, port);
    ASSERT_GE(listener.fd, 0);
    g_net_port = port;
    const Bytes state = net_test::pattern(STATE_MESSAGE_BYTES, 3);
    Bytes greeting;
    peer_ = std::thread([&] {
        pollfd p{listener.fd, POLLIN, 0};
        if (poll(&p, 1, RAW_PEER_PATIENCE_MS) == 1) {
            RawSocket s(accept(listener.fd, nullptr, nullptr));
            greeting = recv_frame(s.fd);
            Bytes rest = frame(bytes_of(NET_START_GREETING, sizeof NET_START_GREETING));
            const Bytes state_frame = frame(state);
            rest.insert(rest.end(), state_frame.begin(), state_frame.end());
            if (!greeting.empty() &&
                send_all(s.fd, frame(bytes_of(NET_HOST_ANSWER, sizeof NET_HOST_ANSWER)))) {
                net_test::sleep_ms(100);  // the client draws the answer and waits again
                if (send_all(s.fd, rest)) {
                    net_test::sleep_ms(200);  // the client reads before the socket closes
                    return;
                }
            }
        }
        end_the_scenes_wait();
    });
    type_address("127 0 0 1 ");
    g_scene = SCENE_NET_CONNECT;
    g_net_cursor = CONNECT_ENTER_ADDRESS;
    connect_scene();
    peer_.join();
    EXPECT_EQ(g_scene, SCENE_NET_CLIENT);
    EXPECT_EQ(g_net_mode, 1);
    const uint8_t loopback[4] = {127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(g_peer_ip, loopback, 4), 0);
    EXPECT_EQ(greeting, bytes_of(NET_CLIENT_GREETING, sizeof NET_CLIENT_GREETING));
    EXPECT_EQ(greeting.size(), 17u);
    EXPECT_EQ(std::memcmp(g_net_message, NET_START_GREETING, sizeof NET_START_GREETING), 0);
    EXPECT_EQ(sizeof NET_START_GREETING, 19u);
    // Whatever had arrived, the state message is whole and unread.
    ASSERT_TRUE(net_test::wait_until(
        [] { return GetNetWorkDataLength(g_net_handle) == STATE_MESSAGE_BYTES; }));
    Bytes received(STATE_MESSAGE_BYTES);
    ASSERT_EQ(NetWorkRecv(g_net_handle, received.data(), STATE_MESSAGE_BYTES), 0);
    EXPECT_EQ(received, state);
}

// The answer as the client draws it: the host's text at the top-left corner, and an answer
// of 256 bytes without a zero drawn from the buffer alone.
TEST_F(NetGreetings, ClientAnswerOfAFullBufferWithoutAZero) {
    int port = 0;
    RawSocket listener = net_test::raw_listen(1, port);
    ASSERT_GE(listener.fd, 0);
    g_net_port = port;
    peer_ = std::thread([&] {
        pollfd p{listener.fd, POLLIN, 0};
        if (poll(&p, 1, RAW_PEER_PATIENCE_MS) == 1) {
            RawSocket s(accept(listener.fd, nullptr, nullptr));
            if (!recv_frame(s.fd).empty() && send_all(s.fd, frame(Bytes(256, 'B')))) {
                net_test::sleep_ms(100);
                send_all(s.fd, frame(bytes_of(NET_START_GREETING, sizeof NET_START_GREETING)));
                net_test::sleep_ms(200);
                return;
            }
        }
        end_the_scenes_wait();
    });
    type_address("127 0 0 1 ");
    g_scene = SCENE_NET_CONNECT;
    g_net_cursor = CONNECT_ENTER_ADDRESS;
    connect_scene();
    peer_.join();
    EXPECT_EQ(g_scene, SCENE_NET_CLIENT);
    // The start greeting overwrote the first 19 bytes; the rest is the answer's.
    EXPECT_EQ(g_net_message[19], 'B');
    EXPECT_EQ(g_net_message[255], 'B');
}

// Nothing listens at the address: the connection fails at once and the question returns,
// with the prompt and the four numbers in the frame.
TEST_F(NetGreetings, ClientWithoutAHostAsksAgain) {
    g_net_port = net_test::free_port();
    type_address("127 0 0 1 ");
    g_scene = SCENE_NET_CONNECT;
    g_net_cursor = CONNECT_ENTER_ADDRESS;
    connect_scene();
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

}  // namespace
