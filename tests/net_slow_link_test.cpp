// The host's state stream to a client on a slow link: a raw socket on 127.0.0.1 with a
// small receive buffer, read at 300 KB/s (the stream is about 1.08 MB/s), then at full
// speed. The host, driven step by step at 60 steps a second, keeps the connection, holds
// its unsent bytes far below the layer's queue, and the client then gets a current state.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "battle_fixture.h"
#include "net/exchange_intake.h"
#include "net/host_reply.h"
#include "net/net_hooks.h"
#include "net_raw_peer.h"
#include "net_test_bytes.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

using namespace net_test;

constexpr int SLOW_LINK_BYTES_PER_S = 300 * 1000;
constexpr int SLOW_LINK_MS = 15000;
constexpr int SLOW_LINK_RECEIVE_BUFFER = 16 * 1024;  // a link holds little in flight
constexpr int SLOW_LINK_STEP_MS = 1000 / 60;
constexpr int SLOW_LINK_CATCH_UP_STEPS = 60;  // "current": within a second of steps
constexpr int SLOW_LINK_LAYER_QUEUE = 4 * 1024 * 1024;

// The client's end: reads the frames' payloads and follows the state messages in them,
// keeping g_frame of the newest whole one.
struct SlowReader {
    int fd = -1;
    std::atomic<bool> fast{false};
    std::atomic<bool> stop{false};
    std::atomic<int32_t> newest_frame{-1};
    std::atomic<int64_t> received{0};
    std::atomic<bool> broken{false};

    uint8_t header[4] = {};
    int header_fill = 0;
    uint32_t payload_left = 0;
    uint8_t message[NET_STATE_BYTES] = {};
    int message_fill = 0;

    void take(const uint8_t* p, int n) {
        while (n > 0) {
            if (payload_left == 0) {
                header[header_fill++] = *p++;
                --n;
                if (header_fill == 4) {
                    payload_left = uint32_t(header[0]) | uint32_t(header[1]) << 8 |
                                   uint32_t(header[2]) << 16 | uint32_t(header[3]) << 24;
                    header_fill = 0;
                }
                continue;
            }
            int k = n;
            if (uint32_t(k) > payload_left) k = int(payload_left);
            if (k > NET_STATE_BYTES - message_fill) k = NET_STATE_BYTES - message_fill;
            std::memcpy(message + message_fill, p, size_t(k));
            message_fill += k;
            payload_left -= uint32_t(k);
            p += k;
            n -= k;
            if (message_fill == NET_STATE_BYTES) {
                int32_t frame = 0;
                std::memcpy(&frame, message + 18000, sizeof frame);
                newest_frame = frame;
                message_fill = 0;
            }
        }
    }

    // At SLOW_LINK_BYTES_PER_S until `fast`, then as fast as the bytes come.
    void run() {
        static uint8_t buffer[1 << 16];
        const int64_t start = now_ms();
        int64_t allowed = 0;
        while (!stop) {
            int want = int(sizeof buffer);
            if (!fast) {
                allowed = (now_ms() - start) * SLOW_LINK_BYTES_PER_S / 1000;
                int64_t left = allowed - received;
                if (left <= 0) {
                    sleep_ms(5);
                    continue;
                }
                if (left < want) want = int(left);
            }
            ssize_t r = recv(fd, buffer, size_t(want), MSG_DONTWAIT);
            if (r > 0) {
                take(buffer, int(r));
                received += r;
            } else if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                broken = true;
                return;
            } else {
                pollfd pf{fd, POLLIN, 0};
                poll(&pf, 1, 5);
            }
        }
    }
};

class NetSlowLink : public BattleFixture {
   protected:
    void SetUp() override {
        BattleFixture::SetUp();
        ASSERT_EQ(net_listen_start(0), 0);
        peer = raw_connect(kit_test_net_listen_port(), SLOW_LINK_RECEIVE_BUFFER);
        ASSERT_GE(peer.fd, 0);
        ASSERT_TRUE(wait_until([&] { return (host = net_accept_new()) != -1; }));
        net_listen_stop();
        place_player(0, 100, 100);
        place_player(1, 300, 100);
        g_players[1].remote = 1;
        g_net_mode = 1;
        g_net_handle = host;
    }
    void TearDown() override {
        g_net_mode = 0;
        g_net_handle = 0;
        if (host != -1) net_close(host);
    }

    // One host step as the battle runs it, paced at 60 a second.
    void host_step(int64_t& next_at) {
        ++g_frame;
        exchange_host_state();
        const int backlog = net_send_backlog(host);
        if (backlog > most_backlog) most_backlog = backlog;
        next_at += SLOW_LINK_STEP_MS;
        const int64_t wait = next_at - now_ms();
        if (wait > 0) sleep_ms(int(wait));
    }

    RawSocket peer;
    int host = -1;
    int most_backlog = 0;
};

TEST_F(NetSlowLink, HostKeepsASlowClientAndItCatchesUp) {
    SlowReader reader;
    reader.fd = peer.fd;
    Background thread([&] { reader.run(); });

    int64_t next_at = now_ms();
    const int64_t slow_until = next_at + SLOW_LINK_MS;
    int lost_at = -1;
    while (now_ms() < slow_until && lost_at < 0) {
        host_step(next_at);
        if (net_connection_lost(host) != 0) lost_at = g_frame;
    }
    EXPECT_EQ(lost_at, -1) << "the connection was lost at step " << lost_at;
    EXPECT_LT(most_backlog, SLOW_LINK_LAYER_QUEUE / 4);
    const int32_t slow_newest = reader.newest_frame;
    EXPECT_GT(slow_newest, 0) << "the slow link carried no whole state";

    reader.fast = true;
    int steps = 0;
    for (; steps < 5 * 60 && reader.newest_frame < g_frame - SLOW_LINK_CATCH_UP_STEPS; ++steps) {
        host_step(next_at);
    }
    const int32_t host_frame = g_frame;
    const int32_t client_frame = reader.newest_frame;
    reader.stop = true;
    thread.join();
    EXPECT_FALSE(reader.broken);
    EXPECT_EQ(net_connection_lost(host), 0);
    EXPECT_GE(client_frame, host_frame - SLOW_LINK_CATCH_UP_STEPS)
        << "after " << steps << " steps at full speed; " << reader.received << " bytes read";
    RecordProperty("most_backlog", most_backlog);
    RecordProperty("catch_up_steps", steps);
}

// A client that has fallen behind replies from the last state it read. The states the host
// left out meanwhile never reached it, so they must not push that state's record out of
// the host's memory: however long the host has been leaving states out, the reply is
// matched and the client's Right counts.
TEST_F(NetSlowLink, ClientBehindTheBoundKeepsItsInput) {
    exchange_host_state();  // nothing waits yet: this state goes out
    const Player read_by_the_client = g_players[1];
    int left_out = 0;  // steps whose state did not go out: the backlog stood still
    for (int step = 0; step < 2 * HOST_SENT_HISTORY; ++step) {
        ++g_players[1].x;  // every step's record differs from the others
        ++g_frame;
        const int before = net_send_backlog(host);
        exchange_host_state();
        if (net_send_backlog(host) == before) ++left_out;
    }
    ASSERT_GT(left_out, HOST_SENT_HISTORY) << "the client never fell behind the bound";

    Player reply = read_by_the_client;
    reply.vx += 0.14;  // Right held
    reply.facing = 1;
    ASSERT_TRUE(raw_write(peer.fd, frame(pack_reply(reply, g_weapons))));
    ASSERT_TRUE(wait_until([&] { return GetNetWorkDataLength(host) >= NET_REPLY_BYTES; }));
    const double vx_before = g_players[1].vx;
    exchange_host_state();
    EXPECT_NEAR(g_players[1].vx, vx_before + 0.14, 1e-12) << "the client's input was lost";
    EXPECT_EQ(g_players[1].facing, 1);
}

}  // namespace
