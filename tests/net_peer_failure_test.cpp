// The network layer when the other side fails or misbehaves, on 127.0.0.1: a peer that
// closes or resets (also in the middle of a frame), an over-long frame length, random
// bytes, a peer that stops reading, a connect that cannot complete, and closing and
// shutting down with bytes still under way.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "net_raw_peer.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "platform/net_frames.h"

namespace {

using namespace net_test;

class NetPeerFailure : public ::testing::Test {
   protected:
    void TearDown() override { net_shutdown(); }
};

// Ends the raw socket with a reset instead of an orderly close.
void reset(RawSocket& raw) {
    linger hard{1, 0};
    setsockopt(raw.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    raw.reset();
}

TEST_F(NetPeerFailure, APeerThatGoesLeavesWhatItSentReadable) {
    struct Case {
        const char* name;
        bool mid_frame;  // the peer goes with a frame half sent
        bool hard;       // a reset instead of a close
    };
    const Case cases[] = {
        {"closed between frames", false, false},
        {"closed in a frame", true, false},
        {"reset between frames", false, true},
        {"reset in a frame", true, true},
    };
    const std::vector<uint8_t> whole = pattern(40, 1), half = pattern(100, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket raw;
        int h = accept_raw(raw);
        std::vector<uint8_t> wire = frame(whole);
        if (c.mid_frame) {
            std::vector<uint8_t> f = frame(half);
            wire.insert(wire.end(), f.begin(), f.begin() + 4 + 30);
        }
        ASSERT_TRUE(raw_write(raw.fd, wire));
        // A reset throws away what the receiver has not taken: let it arrive first.
        ASSERT_TRUE(wait_until(
            [&] { return kit_test_net_unread(h) == int(whole.size()) + (c.mid_frame ? 30 : 0); }));
        if (c.hard) {
            reset(raw);
        } else {
            raw.reset();
        }
        ASSERT_TRUE(wait_until([&] { return NetWorkSend(h, "after", 5) == -1; }));
        // No SIGPIPE, however often the game sends on.
        for (int i = 0; i < 50; ++i) EXPECT_EQ(NetWorkSend(h, whole.data(), 40), -1);
        EXPECT_EQ(GetNetWorkDataLength(h), 40);
        std::vector<uint8_t> got(40);
        ASSERT_EQ(NetWorkRecv(h, got.data(), 40), 0);
        EXPECT_EQ(got, whole);
        if (c.mid_frame) {
            // The half frame can be read, and is never counted.
            got.assign(30, 0);
            ASSERT_EQ(NetWorkRecv(h, got.data(), 30), 0);
            EXPECT_EQ(got, std::vector<uint8_t>(half.begin(), half.begin() + 30));
            EXPECT_EQ(GetNetWorkDataLength(h), -30);
        }
        EXPECT_EQ(NetWorkRecv(h, got.data(), 1), -1);
        uint8_t ip[4];
        EXPECT_EQ(net_get_peer_ip(h, ip), 0);
        EXPECT_EQ(net_close(h), 0);
        EXPECT_EQ(GetNetWorkDataLength(h), -1);
    }
}

TEST_F(NetPeerFailure, SendingOnWhileThePeerVanishesNeverKillsTheProcess) {
    RawSocket raw;
    int h = accept_raw(raw);
    const std::vector<uint8_t> state = pattern(18008, 3);
    reset(raw);
    int failed_at = -1;
    for (int i = 0; i < 100 && failed_at < 0; ++i) {
        if (NetWorkSend(h, state.data(), int(state.size())) == -1) failed_at = i;
    }
    EXPECT_GE(failed_at, 0) << "sends to a vanished peer kept succeeding";
    EXPECT_EQ(GetNetWorkDataLength(h), 0);
}

TEST_F(NetPeerFailure, AFrameLongerThanTheLimitIsAnErrorWithoutItsMemory) {
    const uint32_t lengths[] = {NET_FRAME_MAX + 1, 0x7FFFFFFFu, 0xFFFFFFFFu};
    for (uint32_t length : lengths) {
        SCOPED_TRACE(length);
        RawSocket raw;
        int h = accept_raw(raw);
        std::vector<uint8_t> wire = frame(pattern(8, 4));
        for (int i = 0; i < 4; ++i) wire.push_back(uint8_t(length >> (8 * i)));
        wire.resize(wire.size() + 64, 0xAB);
        ASSERT_TRUE(raw_write(raw.fd, wire));
        ASSERT_TRUE(wait_until([&] { return GetNetWorkDataLength(h) == -1; }));
        uint8_t buf[8];
        EXPECT_EQ(NetWorkRecv(h, buf, 8), -1);
        EXPECT_EQ(NetWorkSend(h, buf, 8), -1);
        EXPECT_EQ(kit_test_net_unread(h), 0) << "the error state keeps what it received";
        // The layer closed its end of the connection.
        uint8_t probe;
        EXPECT_TRUE(wait_until([&] {
            ssize_t r = recv(raw.fd, &probe, 1, MSG_DONTWAIT);
            return r == 0 || (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        }));
        EXPECT_EQ(net_close(h), 0);
    }
    // A frame of exactly the limit is taken.
    RawSocket raw;
    int h = accept_raw(raw);
    ASSERT_TRUE(raw_write(raw.fd, frame(pattern(NET_FRAME_MAX, 5))));
    ASSERT_TRUE(wait_until([&] { return GetNetWorkDataLength(h) == int(NET_FRAME_MAX); }));
}

TEST_F(NetPeerFailure, RandomBytesFromAPeerGiveCountsOrTheErrorStateAndNoCrash) {
    std::mt19937 random(12);
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        RawSocket raw;
        int h = accept_raw(raw);
        std::vector<uint8_t> noise(size_t(1000 + round * 3000));
        for (uint8_t& b : noise) b = uint8_t(random());
        if (round % 2 == 1) {
            noise[2] &= 0x0F;  // a first length below the limit, so that a frame passes
            noise[3] = 0;
        }
        raw_write(raw.fd, noise);  // the layer may close on it half way
        raw.reset();
        std::vector<uint8_t> sink(noise.size());
        for (int i = 0; i < 50; ++i) {
            int n = GetNetWorkDataLength(h);
            ASSERT_GE(n, -1);
            ASSERT_LE(n, int(noise.size()));
            if (n > 0) {
                ASSERT_EQ(NetWorkRecv(h, sink.data(), n), 0);
            }
            NetWorkSend(h, "x", 1);
        }
        EXPECT_EQ(net_close(h), 0);
    }
}

TEST_F(NetPeerFailure, APeerThatStopsReadingPutsTheConnectionInTheErrorStateAtTheQueueBound) {
    RawSocket raw;
    int h = accept_raw(raw, 4096);
    const std::vector<uint8_t> state = pattern(18008, 6);
    // The socket buffers of both ends hold some megabytes; then the queue fills.
    const int most = int((NET_SEND_QUEUE_MAX + (size_t(64) << 20)) / state.size());
    int sent = 0;
    while (sent < most && NetWorkSend(h, state.data(), int(state.size())) == 0) {
        ASSERT_LE(size_t(kit_test_net_queued(h)), NET_SEND_QUEUE_MAX);
        ++sent;
    }
    ASSERT_LT(sent, most) << "the queue never filled";
    EXPECT_GT(sent, int(NET_SEND_QUEUE_MAX / state.size()) - 1);
    EXPECT_EQ(GetNetWorkDataLength(h), -1);
    EXPECT_EQ(NetWorkRecv(h, nullptr, 0), -1);
    EXPECT_EQ(kit_test_net_queued(h), 0) << "the queue was kept";
    // What the peer does get is whole frames only, up to where the layer closed.
    uint8_t header[4];
    ASSERT_TRUE(raw_read(raw.fd, header, 4));
    EXPECT_EQ(std::memcmp(header, frame(state).data(), 4), 0);
}

TEST_F(NetPeerFailure, ASendLongerThanAFrameIsRefusedAndTheConnectionGoesOn) {
    RawSocket raw;
    int h = accept_raw(raw);
    std::vector<uint8_t> big(NET_FRAME_MAX + 1, 7);
    EXPECT_EQ(NetWorkSend(h, big.data(), int(big.size())), -1);
    EXPECT_EQ(NetWorkSend(h, big.data(), -1), -1);
    EXPECT_EQ(NetWorkSend(h, nullptr, 4), -1);
    EXPECT_EQ(NetWorkSend(h, nullptr, 0), 0);  // an empty send sends no frame
    EXPECT_EQ(NetWorkSend(h, "ok", 2), 0);
    uint8_t wire[6];
    ASSERT_TRUE(raw_read(raw.fd, wire, 6));
    EXPECT_EQ(std::vector<uint8_t>(wire, wire + 6), frame({'o', 'k'}));
    EXPECT_EQ(raw_available(raw.fd), 0);
}

TEST_F(NetPeerFailure, AConnectThatCannotCompleteGivesUpAfterTwoSeconds) {
    // A listener whose queue is full drops further connection requests unanswered.
    int port = 0;
    RawSocket full = raw_listen(0, port);
    ASSERT_GE(full.fd, 0);
    std::vector<RawSocket> waiting;
    for (int i = 0; i < 4; ++i) {
        RawSocket s(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_in a = loopback_address(port);
        connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        waiting.push_back(std::move(s));
    }
    sleep_ms(50);
    int64_t start = now_ms();
    EXPECT_EQ(net_connect(LOOPBACK, port), -1);
    int64_t waited = now_ms() - start;
    EXPECT_GE(waited, 1990);
    EXPECT_LT(waited, 3000);
}

TEST_F(NetPeerFailure, ClosingReceivesTheRestOfAFrameAndPushesWhatIsQueued) {
    RawSocket raw;
    int h = accept_raw(raw, 4096);
    // More than the socket buffers take at once, read by the peer on its own thread.
    const std::vector<uint8_t> payload = pattern(256 * 1024, 8);
    int sends = 0;
    while (kit_test_net_queued(h) == 0 && sends < 40) {
        ASSERT_EQ(NetWorkSend(h, payload.data(), int(payload.size())), 0);
        ++sends;
    }
    ASSERT_GT(kit_test_net_queued(h), 0);
    std::vector<uint8_t> got;
    bool closed_after = false;
    Background peer([&] {
        uint8_t chunk[65536];
        for (int64_t end = now_ms() + WAIT_MS;;) {
            pollfd p{raw.fd, POLLIN, 0};
            poll(&p, 1, 10);
            ssize_t n = recv(raw.fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n > 0) got.insert(got.end(), chunk, chunk + n);
            if (n == 0) closed_after = true;
            if (n == 0 || now_ms() > end) break;
        }
    });
    EXPECT_EQ(net_close(h), 0);
    peer.join();
    EXPECT_TRUE(closed_after);
    std::vector<uint8_t> expected = frame(payload);
    ASSERT_EQ(got.size(), size_t(sends) * expected.size());
    for (int i = 0; i < sends; ++i) {
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin() + i * expected.size()))
            << "frame " << i;
    }
    EXPECT_EQ(NetWorkSend(h, "x", 1), -1) << "the handle was not freed";

    // The rest of a frame that is still arriving is taken before the socket goes.
    RawSocket raw2;
    int h2 = accept_raw(raw2);
    std::vector<uint8_t> wire = frame(pattern(1000, 9));
    ASSERT_TRUE(raw_write(raw2.fd, wire.data(), 500));
    ASSERT_TRUE(wait_until([&] { return kit_test_net_unread(h2) == 496; }));
    Background late([&] {
        sleep_ms(200);
        send(raw2.fd, wire.data() + 500, wire.size() - 500, MSG_NOSIGNAL);
    });
    int64_t start = now_ms();
    EXPECT_EQ(net_close(h2), 0);
    late.join();
    EXPECT_GE(now_ms() - start, 150) << "the close did not wait for the frame";
    EXPECT_LT(now_ms() - start, 1500);
}

TEST_F(NetPeerFailure, ShutDownClosesEveryConnectionAndTheListener) {
    RawSocket a, b;
    accept_raw(a);
    accept_raw(b);
    int port = kit_test_net_listen_port();
    net_shutdown();
    for (RawSocket* raw : {&a, &b}) {
        uint8_t byte;
        EXPECT_FALSE(raw_read(raw->fd, &byte, 1)) << "still open";
    }
    EXPECT_EQ(kit_test_net_listen_port(), -1);
    EXPECT_LT(raw_connect(port).fd, 0);
}

TEST_F(NetPeerFailure, TheListeningPortIsFreeAgainAtOnceAfterARestart) {
    ASSERT_EQ(net_listen_start(0), 0);
    int port = kit_test_net_listen_port();
    // The layer's side closes first, so its end of the connection lingers in TIME_WAIT.
    int client = net_connect(LOOPBACK, port);
    int server = -1;
    ASSERT_TRUE(wait_until([&] { return (server = net_accept_new()) != -1; }));
    EXPECT_EQ(net_close(server), 0);
    EXPECT_EQ(net_close(client), 0);
    EXPECT_EQ(net_listen_stop(), 0);
    EXPECT_EQ(net_listen_start(port), 0);
    EXPECT_EQ(kit_test_net_listen_port(), port);
}

}  // namespace
