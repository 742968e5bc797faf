// The network layer against peers that flood it or go away, on 127.0.0.1: floods of
// empty and tiny frames, a peer that writes far more than the game reads, sends after
// the peer went with SIGPIPE at its default action, the socket options of every
// connection, the waits, the send backlog, the lost-connection state, and the lines
// Log.txt gets for each way a connection ends and for a port already in use.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "net_raw_peer.h"
#include "private_dir_test_util.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "platform/net_frames.h"

namespace {

using namespace net_test;

// Each test writes its own Log.txt in a folder of its own.
class NetHostilePeer : public ::testing::Test {
   protected:
    void SetUp() override { ASSERT_TRUE(dir_.enter("net-hostile")); }
    void TearDown() override {
        net_shutdown();
        dir_.leave();
    }

    // Lines of Log.txt that hold every one of the given texts.
    static int log_lines_with(const std::string& a, const std::string& b = "") {
        std::ifstream in("Log.txt");
        int count = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) ++count;
        }
        return count;
    }
    static std::string log_text() { return read_log_text(); }

    PrivateWorkDir dir_;
};

int local_port(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Bytes whose every 256-byte block differs, so that a lost or repeated piece shows.
std::vector<uint8_t> long_pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i ^ (i >> 8) ^ (i >> 16) ^ (i >> 24));
    return v;
}

// Writes what the socket takes now, from `at`; false on a failure other than a full socket.
bool write_some(int fd, const std::vector<uint8_t>& bytes, size_t& at) {
    while (at < bytes.size()) {
        ssize_t w = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            at += size_t(w);
            continue;
        }
        return w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

TEST_F(NetHostilePeer, EveryConnectionMadeOrAcceptedSendsWithoutDelay) {
    RawSocket raw;
    int accepted = accept_raw(raw);
    int port = 0;
    RawSocket raw_listener = raw_listen(1, port);
    int to_raw = net_connect(LOOPBACK, port);
    int to_self = net_connect(LOOPBACK, kit_test_net_listen_port());
    int from_self = -1;
    ASSERT_TRUE(wait_until([&] { return (from_self = net_accept_new()) != -1; }));
    const struct {
        const char* name;
        int handle;
    } cases[] = {{"accepted from a raw peer", accepted},
                 {"connected to a raw listener", to_raw},
                 {"connected to the layer", to_self},
                 {"accepted from the layer", from_self}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int fd = kit_test_net_socket(c.handle);
        ASSERT_GE(fd, 0);
        int on = 0;
        socklen_t len = sizeof on;
        ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len), 0);
        EXPECT_NE(on, 0);
    }
}

// A flood of empty or 1-byte frames, then a state message: every pass of event processing
// takes a bounded share of it, and the message after the flood arrives whole.
TEST_F(NetHostilePeer, AFloodOfTinyFramesIsTakenABoundedShareAPass) {
    constexpr size_t FLOOD_WIRE_BYTES = size_t(1) << 20;
    const struct {
        const char* name;
        size_t payload;  // bytes in each flood frame
    } floods[] = {{"empty frames", 0}, {"1-byte frames", 1}};
    const std::vector<uint8_t> message = pattern(18008, 21);
    for (const auto& flood : floods) {
        SCOPED_TRACE(flood.name);
        RawSocket raw;
        int h = accept_raw(raw);
        std::vector<uint8_t> wire, expected;
        for (size_t i = 0; wire.size() < FLOOD_WIRE_BYTES; ++i) {
            wire.insert(wire.end(), {uint8_t(flood.payload), 0, 0, 0});
            if (flood.payload == 1) {
                wire.push_back(uint8_t(i % 251));
                expected.push_back(uint8_t(i % 251));
            }
        }
        std::vector<uint8_t> last = frame(message);
        wire.insert(wire.end(), last.begin(), last.end());
        expected.insert(expected.end(), message.begin(), message.end());

        // The socket fills before the game's first call, so every call has more than a
        // pass's share waiting.
        size_t written = 0;
        ASSERT_TRUE(write_some(raw.fd, wire, written));
        std::vector<uint8_t> got;
        size_t most_bytes = 0, most_frames = 0;
        for (int64_t end = now_ms() + 20 * WAIT_MS; got.size() < expected.size();) {
            ASSERT_LT(now_ms(), end) << "the flood stalled after " << got.size() << " bytes";
            ASSERT_TRUE(write_some(raw.fd, wire, written));
            int pending = GetNetWorkDataLength(h);
            ASSERT_GE(pending, 0);
            KitTestNetIntake intake = kit_test_net_last_intake(h);
            ASSERT_LE(intake.wire_bytes, NET_RECV_CALL_MAX);
            most_bytes = std::max(most_bytes, intake.wire_bytes);
            most_frames = std::max(most_frames, intake.frames);
            if (pending > 0) {
                size_t at = got.size();
                got.resize(at + size_t(pending));
                ASSERT_EQ(NetWorkRecv(h, got.data() + at, pending), 0);
            }
        }
        EXPECT_EQ(most_bytes, NET_RECV_CALL_MAX) << "no call met the bound";
        EXPECT_LE(most_frames, NET_RECV_CALL_MAX / NET_HEADER_BYTES);
        EXPECT_GT(most_frames, 1000u);
        EXPECT_TRUE(got == expected) << "the bytes after the flood differ";
        EXPECT_EQ(net_close(h), 0);
    }
}

// A peer that writes far more than the game reads: the layer holds at most its bound
// (and one pass) unread, and every byte arrives once the game reads.
TEST_F(NetHostilePeer, UnreadBytesStayWithinTheirBoundAndNoneIsLost) {
    RawSocket raw;
    int h = accept_raw(raw);
    // A fixed receive buffer (the system would grow it to tens of megabytes), so that the
    // peer is held back once the layer is full.
    int kernel_buffer = 256 * 1024;
    setsockopt(kit_test_net_socket(h), SOL_SOCKET, SO_RCVBUF, &kernel_buffer, sizeof kernel_buffer);
    const std::vector<uint8_t> payload = long_pattern(3 * NET_RECV_BUFFER_MAX);
    std::vector<uint8_t> wire;
    for (size_t at = 0; at < payload.size(); at += NET_FRAME_MAX) {
        size_t n = std::min(size_t(NET_FRAME_MAX), payload.size() - at);
        std::vector<uint8_t> f =
            frame(std::vector<uint8_t>(payload.begin() + long(at), payload.begin() + long(at + n)));
        wire.insert(wire.end(), f.begin(), f.end());
    }
    const size_t bound = NET_RECV_BUFFER_MAX + NET_RECV_CALL_MAX;
    size_t most = 0;
    auto watch = [&] {
        most = std::max(most, size_t(kit_test_net_unread(h)));
        return most > bound;
    };
    size_t written = 0;
    // The layer fills up to its bound while the peer writes on; then the peer is stuck.
    ASSERT_TRUE(wait_until([&] {
        write_some(raw.fd, wire, written);
        return watch() || size_t(kit_test_net_unread(h)) >= NET_RECV_BUFFER_MAX;
    }));
    for (int i = 0; i < 50 && !watch(); ++i) {
        write_some(raw.fd, wire, written);
        net_poll();
        sleep_ms(2);
    }
    ASSERT_LE(most, bound);
    ASSERT_LT(written, wire.size()) << "the peer was never held back";

    std::vector<uint8_t> got;
    for (int64_t end = now_ms() + 10 * WAIT_MS; got.size() < payload.size();) {
        ASSERT_LT(now_ms(), end) << "stalled after " << got.size() << " bytes";
        ASSERT_TRUE(write_some(raw.fd, wire, written));
        int pending = GetNetWorkDataLength(h);
        ASSERT_LE(size_t(kit_test_net_unread(h)), bound);
        if (pending > 0) {
            size_t at = got.size();
            got.resize(at + size_t(pending));
            ASSERT_EQ(NetWorkRecv(h, got.data() + at, pending), 0);
        }
    }
    EXPECT_TRUE(got == payload) << "the bytes read differ from those sent";
}

// Sends after the peer closed, with SIGPIPE at its default action. The layer is not
// reading (its unread bytes are at their bound), so it learns of the close only from a
// send: the worst case, where the system reports a broken pipe.
TEST_F(NetHostilePeer, SendsAfterThePeerWentNeverRaiseSIGPIPE) {
    struct Restore {
        void (*old)(int) = signal(SIGPIPE, SIG_DFL);
        ~Restore() { signal(SIGPIPE, old); }
    } restore;
    const struct {
        const char* name;
        bool queued;  // sends wait in the layer's queue when the peer goes
    } cases[] = {{"sent straight", false}, {"pushed from the queue", true}};
    const std::vector<uint8_t> big = pattern(65536, 31), small = pattern(1520, 32);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket raw;
        int h = accept_raw(raw, c.queued ? 4096 : 0);
        const int peer_port = local_port(raw.fd);
        // Exactly the bound, in whole frames: nothing more waits in the socket.
        std::vector<uint8_t> wire;
        for (size_t at = 0; at < NET_RECV_BUFFER_MAX; at += NET_FRAME_MAX) {
            std::vector<uint8_t> f = frame(std::vector<uint8_t>(NET_FRAME_MAX, 0x42));
            wire.insert(wire.end(), f.begin(), f.end());
        }
        ASSERT_TRUE(raw_write(raw.fd, wire));
        ASSERT_TRUE(
            wait_until([&] { return size_t(kit_test_net_unread(h)) == NET_RECV_BUFFER_MAX; }));
        if (c.queued) {
            for (int i = 0; i < 200 && kit_test_net_queued(h) < int(NET_FRAME_MAX + big.size());
                 ++i) {
                ASSERT_EQ(NetWorkSend(h, big.data(), int(big.size())), 0);
            }
            ASSERT_GT(kit_test_net_queued(h), int(NET_FRAME_MAX));
        }
        // The peer takes everything the system holds for it, then closes in order.
        std::vector<uint8_t> sink(65536);
        for (int64_t quiet_until = now_ms() + 100, end = now_ms() + WAIT_MS;
             now_ms() < quiet_until && now_ms() < end;) {
            if (recv(raw.fd, sink.data(), sink.size(), MSG_DONTWAIT) > 0) {
                quiet_until = now_ms() + 100;
            } else {
                pollfd p{raw.fd, POLLIN, 0};
                poll(&p, 1, 10);
            }
        }
        raw.reset();
        // Waits for the close to arrive without moving the layer, which would push.
        const int fd = kit_test_net_socket(h);
        tcp_info info{};
        for (int64_t end = now_ms() + WAIT_MS; info.tcpi_state != TCP_CLOSE_WAIT;) {
            ASSERT_LT(now_ms(), end) << "the close never arrived";
            sleep_ms(1);
            socklen_t len = sizeof info;
            getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len);
        }
        int refused = 0;
        for (int i = 0; i < 200; ++i) {
            if (NetWorkSend(h, small.data(), int(small.size())) == -1) ++refused;
            if (refused == 0) sleep_ms(1);
        }
        EXPECT_GT(refused, 100);
        EXPECT_EQ(net_connection_lost(h), 1);
        EXPECT_EQ(log_lines_with("127.0.0.1:" + std::to_string(peer_port), "sending failed ("), 1)
            << log_text();
        EXPECT_EQ(net_close(h), 0);
    }
}

// Every way a connection ends is one line in Log.txt, naming the connection and its peer
// however often the game calls on; the connection counts as lost from then on.
TEST_F(NetHostilePeer, EachEndOfAConnectionIsOneLogLineAndALostConnection) {
    enum class Peer { closes, resets, announces_a_long_frame, stops_reading };
    const struct {
        const char* name;
        Peer peer;
        const char* line;
    } cases[] = {
        {"closed", Peer::closes, "the peer closed the connection"},
        {"reset", Peer::resets, "the connection was reset (Connection reset by peer)"},
        {"long frame", Peer::announces_a_long_frame,
         "the peer announced a frame of 4294967295 bytes"},
        {"stopped reading", Peer::stops_reading, "the peer stopped reading"},
    };
    const std::vector<uint8_t> state = pattern(18008, 41);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket raw;
        int h = accept_raw(raw, c.peer == Peer::stops_reading ? 4096 : 0);
        const std::string peer = "connection " + std::to_string(h) +
                                 " (127.0.0.1:" + std::to_string(local_port(raw.fd)) + "): ";
        EXPECT_EQ(net_connection_lost(h), 0);
        switch (c.peer) {
            case Peer::closes:
                raw.reset();
                break;
            case Peer::resets:
                raw_reset(raw);
                break;
            case Peer::announces_a_long_frame:
                ASSERT_TRUE(raw_write(raw.fd, std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 1}));
                break;
            case Peer::stops_reading:
                for (int i = 0; i < 2000 && NetWorkSend(h, state.data(), int(state.size())) == 0;
                     ++i) {
                }
                break;
        }
        ASSERT_TRUE(wait_until([&] { return net_connection_lost(h) == 1; }));
        for (int i = 0; i < 20; ++i) {
            NetWorkSend(h, state.data(), int(state.size()));
            GetNetWorkDataLength(h);
            net_wait_events(1);
        }
        EXPECT_EQ(log_lines_with(peer, c.line), 1) << log_text();
        EXPECT_EQ(log_lines_with(peer), 1) << log_text();
        EXPECT_EQ(net_close(h), 0);
        EXPECT_EQ(net_connection_lost(h), -1);
    }
}

TEST_F(NetHostilePeer, APortInUseIsLoggedOnceUntilAListenSucceeds) {
    int port = 0;
    RawSocket holder = raw_listen(1, port);
    ASSERT_GE(holder.fd, 0);
    const std::string line =
        "network: port " + std::to_string(port) + " could not be opened: Address already in use";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(net_listen_start(port), -1);
    EXPECT_EQ(log_lines_with(line), 1) << log_text();
    ASSERT_EQ(net_listen_start(0), 0);
    ASSERT_EQ(net_listen_stop(), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(net_listen_start(port), -1);
    EXPECT_EQ(log_lines_with(line), 2) << log_text();
}

TEST_F(NetHostilePeer, WaitingForEventsSleepsWhenIdleAndReturnsOnData) {
    RawSocket raw;
    int h = accept_raw(raw);
    int64_t start = now_ms();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(net_wait_events(25), 0);
    EXPECT_GE(now_ms() - start, 95) << "an idle wait did not sleep";
    start = now_ms();
    EXPECT_EQ(net_wait_events(60 * 1000), 0);
    EXPECT_LT(now_ms() - start, 20 * NET_WAIT_EVENTS_MAX_MS) << "the wait was not capped";

    // Data already there: each wait returns at once, having taken it.
    const std::vector<uint8_t> message = pattern(1520, 51);
    start = now_ms();
    for (int i = 1; i <= 10; ++i) {
        ASSERT_TRUE(raw_write(raw.fd, frame(message)));
        for (int tries = 0; tries < 10 && kit_test_net_unread(h) < i * 1520; ++tries) {
            net_wait_events(NET_WAIT_EVENTS_MAX_MS);
        }
        ASSERT_EQ(kit_test_net_unread(h), i * 1520);
    }
    EXPECT_LT(now_ms() - start, 10 * NET_WAIT_EVENTS_MAX_MS) << "waits slept with data waiting";
}

TEST_F(NetHostilePeer, TheSendBacklogGrowsWhileThePeerDoesNotReadAndEmptiesAfter) {
    RawSocket raw;
    int h = accept_raw(raw, 4096);
    EXPECT_EQ(net_send_backlog(h), 0);
    EXPECT_EQ(net_send_backlog(9999), -1);
    const std::vector<uint8_t> state = pattern(18008, 61);
    constexpr int SENDS = 100;
    int half = 0;
    for (int i = 1; i <= SENDS; ++i) {
        ASSERT_EQ(NetWorkSend(h, state.data(), int(state.size())), 0);
        if (i == SENDS / 2) half = net_send_backlog(h);
    }
    // All but what the peer's small receive buffer holds.
    const int last = net_send_backlog(h);
    EXPECT_GE(half, SENDS / 2 * int(state.size()) - 256 * 1024);
    EXPECT_GE(last, half + SENDS / 2 * int(state.size()) - 64 * 1024);
    std::vector<uint8_t> got(size_t(SENDS) * (4 + state.size()));
    ASSERT_TRUE(raw_read(raw.fd, got.data(), got.size(), 10 * WAIT_MS));
    EXPECT_TRUE(wait_until([&] { return net_send_backlog(h) == 0; }));
}

}  // namespace
