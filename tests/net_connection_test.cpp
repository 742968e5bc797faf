// The network layer on 127.0.0.1: the bytes on the wire read by a raw peer, frames from a
// raw peer split anywhere, sends coalesced while the socket is busy, reads across a frame
// still arriving, connecting, listening and accepting, and two ends of the layer together.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "net_raw_peer.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "platform/net_frames.h"

namespace {

using namespace net_test;

class NetConnection : public ::testing::Test {
   protected:
    void TearDown() override { net_shutdown(); }

    // Listens on a free port and returns the port.
    int listen_any() {
        EXPECT_EQ(net_listen_start(0), 0);
        int port = kit_test_net_listen_port();
        EXPECT_GT(port, 0);
        return port;
    }

    // Reads count bytes through the layer once they are buffered.
    static std::vector<uint8_t> recv_when_there(int handle, int count) {
        std::vector<uint8_t> out(size_t(count), 0xEE);
        EXPECT_TRUE(wait_until([&] { return NetWorkRecv(handle, out.data(), count) == 0; }));
        return out;
    }
};

TEST_F(NetConnection, AGreetingOnAQuietConnectionIsOneFrameOnTheWire) {
    RawSocket raw;
    int h = accept_raw(raw);
    static const char greeting[] = "繋がったか～！？";
    ASSERT_EQ(sizeof greeting, 17u);
    ASSERT_EQ(NetWorkSend(h, greeting, int(sizeof greeting)), 0);
    uint8_t wire[21];
    ASSERT_TRUE(raw_read(raw.fd, wire, sizeof wire));
    const uint8_t header[4] = {17, 0, 0, 0};
    EXPECT_EQ(std::memcmp(wire, header, 4), 0);
    EXPECT_EQ(std::memcmp(wire + 4, greeting, 17), 0);
    EXPECT_EQ(raw_available(raw.fd), 0);
}

TEST_F(NetConnection, FramesFromARawPeerSplitAnywhereReadBackInOrder) {
    const std::vector<std::vector<uint8_t>> payloads = {pattern(5, 1), pattern(300, 2),
                                                        pattern(1, 3), pattern(18008, 4)};
    std::vector<uint8_t> stream;
    std::vector<int> ends;  // stream offset where each frame ends
    for (const auto& p : payloads) {
        auto f = frame(p);
        stream.insert(stream.end(), f.begin(), f.end());
        ends.push_back(int(stream.size()));
    }
    std::vector<uint8_t> all;
    for (const auto& p : payloads) all.insert(all.end(), p.begin(), p.end());

    struct Split {
        const char* name;
        std::vector<int> cuts;  // stream offsets after which the peer writes
    };
    std::vector<int> every_byte_of_the_start(40);
    std::iota(every_byte_of_the_start.begin(), every_byte_of_the_start.end(), 1);
    const Split splits[] = {
        {"all in one write", {}},
        {"byte by byte through the first frames", every_byte_of_the_start},
        {"inside every header", {1, 2, 3, 10, 11, 12, 13, 311, 313, 318, 319}},
        {"frame by frame", {ends[0], ends[1], ends[2]}},
        {"mid payloads", {7, 100, 4000, 9000}},
    };
    for (const Split& split : splits) {
        SCOPED_TRACE(split.name);
        RawSocket raw;
        int h = accept_raw(raw);
        ASSERT_GE(h, 1);
        int from = 0;
        std::vector<int> cuts = split.cuts;
        cuts.push_back(int(stream.size()));
        for (int cut : cuts) {
            ASSERT_TRUE(raw_write(raw.fd, stream.data() + from, size_t(cut - from)));
            from = cut;
            // The count covers complete frames only: header bytes are never counted.
            int complete = 0;
            for (size_t i = 0; i < ends.size(); ++i) {
                if (ends[i] <= cut) complete += int(payloads[i].size());
            }
            ASSERT_TRUE(wait_until([&] { return GetNetWorkDataLength(h) == complete; }))
                << "after byte " << cut << " the count is " << GetNetWorkDataLength(h);
        }
        EXPECT_EQ(recv_when_there(h, int(all.size())), all);
        EXPECT_EQ(GetNetWorkDataLength(h), 0);
        ASSERT_EQ(net_close(h), 0);
    }
}

TEST_F(NetConnection, SendsMadeWhileTheSocketIsBusyTravelAsOneFrame) {
    RawSocket raw;
    int h = accept_raw(raw, 4096);
    // Fill the socket until the layer has to queue. The system's send buffer is held small:
    // grown by its own tuning, as a late acknowledgement on a loaded machine lets it, it
    // could take the whole queue before the three sends below.
    const int kernel_buffer = 8192;
    ASSERT_EQ(setsockopt(kit_test_net_socket(h), SOL_SOCKET, SO_SNDBUF, &kernel_buffer,
                         sizeof kernel_buffer),
              0);
    const std::vector<uint8_t> filler = pattern(65536, 9);
    int fillers = 0;
    while (kit_test_net_queued(h) == 0 && fillers < 200) {
        ASSERT_EQ(NetWorkSend(h, filler.data(), int(filler.size())), 0);
        ++fillers;
    }
    ASSERT_GT(kit_test_net_queued(h), 0) << "the socket never filled";
    const std::vector<uint8_t> a = pattern(10, 50), b = pattern(20, 60), c = pattern(30, 70);
    for (const auto* p : {&a, &b, &c}) ASSERT_EQ(NetWorkSend(h, p->data(), int(p->size())), 0);

    // Every filler frame comes whole, then the three sends in one frame of 60.
    for (int i = 0; i < fillers; ++i) {
        std::vector<uint8_t> got(4 + filler.size());
        ASSERT_TRUE(raw_read(raw.fd, got.data(), got.size())) << "filler " << i;
        EXPECT_EQ(got, frame(filler)) << "filler " << i;
    }
    std::vector<uint8_t> joined = a;
    joined.insert(joined.end(), b.begin(), b.end());
    joined.insert(joined.end(), c.begin(), c.end());
    std::vector<uint8_t> last(4 + 60);
    ASSERT_TRUE(raw_read(raw.fd, last.data(), last.size()));
    EXPECT_EQ(last, frame(joined));
    EXPECT_EQ(raw_available(raw.fd), 0);

    // The same frame sent back reads with the same three reads.
    ASSERT_TRUE(raw_write(raw.fd, frame(joined)));
    ASSERT_TRUE(wait_until([&] { return GetNetWorkDataLength(h) == 60; }));
    EXPECT_EQ(recv_when_there(h, 10), a);
    EXPECT_EQ(recv_when_there(h, 20), b);
    EXPECT_EQ(recv_when_there(h, 30), c);
}

TEST_F(NetConnection, AReadTakesBytesOfAFrameStillArrivingOnlyWhenEnoughAreThere) {
    RawSocket raw;
    int h = accept_raw(raw);
    const std::vector<uint8_t> payload = pattern(100, 11);
    std::vector<uint8_t> wire = frame(payload);
    ASSERT_TRUE(raw_write(raw.fd, wire.data(), 4 + 60));
    ASSERT_TRUE(wait_until([&] { return kit_test_net_unread(h) == 60; }));
    std::vector<uint8_t> buf(80, 0xEE);
    EXPECT_EQ(NetWorkRecv(h, buf.data(), 80), -1);
    EXPECT_EQ(buf, std::vector<uint8_t>(80, 0xEE)) << "a failed read copied bytes";
    EXPECT_EQ(GetNetWorkDataLength(h), 0);

    ASSERT_TRUE(raw_write(raw.fd, wire.data() + 64, 20));
    EXPECT_EQ(recv_when_there(h, 80), std::vector<uint8_t>(payload.begin(), payload.begin() + 80));
    EXPECT_EQ(GetNetWorkDataLength(h), -80);  // the frame is not complete yet

    ASSERT_TRUE(raw_write(raw.fd, wire.data() + 84, 20));
    ASSERT_TRUE(wait_until([&] { return GetNetWorkDataLength(h) == 20; }));
    EXPECT_EQ(recv_when_there(h, 20), std::vector<uint8_t>(payload.begin() + 80, payload.end()));
    EXPECT_EQ(NetWorkRecv(h, buf.data(), -1), -1);
    EXPECT_EQ(NetWorkRecv(h, buf.data(), 0), 0);
}

TEST_F(NetConnection, TwoEndsOfTheLayerCarryGreetingsAndStateMessages) {
    int port = listen_any();
    int client = net_connect(LOOPBACK, port);
    ASSERT_GE(client, 1);
    int host = -1;
    ASSERT_TRUE(wait_until([&] { return (host = net_accept_new()) != -1; }));
    EXPECT_EQ(net_listen_stop(), 0);

    static const char hello[] = "繋がったか～！？";
    static const char answer[] = "接続しました！";
    ASSERT_EQ(NetWorkSend(client, hello, int(sizeof hello)), 0);
    ASSERT_TRUE(wait_until([&] { return GetNetWorkDataLength(host) == 17; }));
    char message[256] = {};
    ASSERT_EQ(NetWorkRecv(host, message, 17), 0);
    EXPECT_STREQ(message, hello);
    ASSERT_EQ(NetWorkSend(host, answer, int(sizeof answer)), 0);
    ASSERT_TRUE(wait_until([&] { return GetNetWorkDataLength(client) == 15; }));
    ASSERT_EQ(NetWorkRecv(client, message, 15), 0);
    EXPECT_STREQ(message, answer);

    // A battle's worth of steps: the host's state, the client's reply.
    std::vector<uint8_t> state(18008), reply(1520), got_state(18008), got_reply(1520);
    for (int step = 0; step < 200; ++step) {
        state[0] = uint8_t(step);
        state[18007] = uint8_t(step * 3);
        reply[0] = uint8_t(step + 1);
        ASSERT_EQ(NetWorkSend(host, state.data(), 18008), 0);
        ASSERT_TRUE(wait_until([&] { return GetNetWorkDataLength(client) >= 18008; }));
        ASSERT_EQ(NetWorkRecv(client, got_state.data(), 18008), 0);
        ASSERT_EQ(got_state, state) << "step " << step;
        ASSERT_EQ(NetWorkSend(client, reply.data(), 1520), 0);
        ASSERT_TRUE(wait_until([&] { return GetNetWorkDataLength(host) >= 1520; }));
        ASSERT_EQ(NetWorkRecv(host, got_reply.data(), 1520), 0);
        ASSERT_EQ(got_reply, reply) << "step " << step;
    }
    EXPECT_EQ(net_close(client), 0);
    EXPECT_EQ(net_close(host), 0);
}

TEST_F(NetConnection, ConnectingWhereNothingListensFailsAtOnceAndTwiceGivesOneHandle) {
    int64_t start = now_ms();
    EXPECT_EQ(net_connect(LOOPBACK, free_port()), -1);
    EXPECT_LT(now_ms() - start, 1000) << "a refused connection waited";

    int port = listen_any();
    int first = net_connect(LOOPBACK, port);
    ASSERT_GE(first, 1);
    EXPECT_EQ(net_connect(LOOPBACK, port), first);
    const uint8_t other_address[4] = {127, 0, 0, 2};
    int second = net_connect(other_address, port);  // another address, another connection
    EXPECT_GE(second, 1);
    EXPECT_NE(second, first);
    for (int port_bad : {0, -1, 65536}) EXPECT_EQ(net_connect(LOOPBACK, port_bad), -1);
    EXPECT_EQ(net_connect(nullptr, port), -1);
}

TEST_F(NetConnection, ListenAcceptNewestFirstStopAndThePeersAddress) {
    int port = listen_any();
    EXPECT_EQ(net_listen_start(port), -1) << "a second listening socket";
    EXPECT_EQ(net_listen_start(0), -1);
    EXPECT_EQ(net_accept_new(), -1);

    RawSocket raws[3];
    for (int i = 0; i < 3; ++i) {
        raws[i] = raw_connect(port);
        ASSERT_GE(raws[i].fd, 0);
        // Each raw client says who it is, so that the handles can be told apart.
        ASSERT_TRUE(raw_write(raws[i].fd, frame({uint8_t('A' + i)})));
    }
    // The completed connections wait in the listening socket's queue in connect order.
    int order[3];
    for (int& h : order) {
        h = net_accept_new();
        ASSERT_GE(h, 1);
    }
    EXPECT_EQ(net_accept_new(), -1);
    for (int i = 0; i < 3; ++i) {
        uint8_t who = 0;
        ASSERT_TRUE(wait_until([&] { return NetWorkRecv(order[i], &who, 1) == 0; }));
        EXPECT_EQ(who, uint8_t('C' - i)) << "accepted connection " << i;
    }

    EXPECT_EQ(net_listen_stop(), 0);
    EXPECT_EQ(net_listen_stop(), -1);
    EXPECT_LT(raw_connect(port).fd, 0) << "still listening";
    // The accepted connections stay open.
    for (int i = 0; i < 3; ++i) {
        uint8_t ip[4] = {};
        EXPECT_EQ(net_get_peer_ip(order[i], ip), 0);
        EXPECT_EQ(std::memcmp(ip, LOOPBACK, 4), 0);
        ASSERT_EQ(NetWorkSend(order[i], "x", 1), 0);
        uint8_t wire[5];
        ASSERT_TRUE(raw_read(raws[2 - i].fd, wire, 5));
        EXPECT_EQ(wire[4], 'x');
    }
    uint8_t ip[4];
    EXPECT_EQ(net_get_peer_ip(order[0], nullptr), -1);
    for (int bad : {-1, 0, 9999}) {
        EXPECT_EQ(net_get_peer_ip(bad, ip), -1);
        EXPECT_EQ(NetWorkSend(bad, "x", 1), -1);
        EXPECT_EQ(GetNetWorkDataLength(bad), -1);
        EXPECT_EQ(NetWorkRecv(bad, ip, 1), -1);
        EXPECT_EQ(net_close(bad), -1);
    }
}

}  // namespace
