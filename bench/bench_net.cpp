// BM_NetStateMessages: the host's 18,008-byte state message sent through the network layer
// over 127.0.0.1 and received whole at the other end, one after the other, as the battle
// sends them. BM_RawSocketStream: the same bytes through a plain connected pair of TCP
// sockets, without the layer's frames, queue and buffers, as the measure to hold it against.
// BM_NetFloodPass: one GetNetWorkDataLength (and the read of what it counts) while a peer
// floods the connection with empty frames (argument 0) or 1-byte frames (argument 1), the
// socket full before every call: the work one pass of a flood can cost the game.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "platform/net_frames.h"

namespace {

constexpr int BENCH_STATE_BYTES = 18008;
constexpr uint8_t BENCH_LOOPBACK[4] = {127, 0, 0, 1};

void BM_NetStateMessages(benchmark::State& state) {
    if (net_listen_start(0) != 0) {
        state.SkipWithError("no listening socket");
        return;
    }
    int client = net_connect(BENCH_LOOPBACK, kit_test_net_listen_port());
    int host = -1;
    for (int i = 0; i < 1000 && host == -1; ++i) host = net_accept_new();
    net_listen_stop();
    if (client < 0 || host < 0) {
        state.SkipWithError("no connection");
        net_shutdown();
        return;
    }
    std::vector<uint8_t> message(BENCH_STATE_BYTES, 0x5A), received(BENCH_STATE_BYTES);
    for (auto _ : state) {
        NetWorkSend(host, message.data(), BENCH_STATE_BYTES);
        int pending = 0;
        while ((pending = GetNetWorkDataLength(client)) >= 0 && pending < BENCH_STATE_BYTES) {
        }
        if (pending < 0 || NetWorkRecv(client, received.data(), BENCH_STATE_BYTES) != 0) {
            state.SkipWithError("connection lost");
            break;
        }
        benchmark::DoNotOptimize(received.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * BENCH_STATE_BYTES);
    net_shutdown();
}
BENCHMARK(BM_NetStateMessages)->UseRealTime();

// A connected pair of non-blocking TCP sockets on 127.0.0.1, set up as the layer sets
// up its own; false when the machine gives none.
bool raw_pair(int& sender, int& receiver) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    sender = socket(AF_INET, SOCK_STREAM, 0);
    bool ok = bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
              listen(listener, 1) == 0 &&
              getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) == 0 &&
              connect(sender, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    receiver = ok ? accept4(listener, nullptr, nullptr, SOCK_NONBLOCK) : -1;
    close(listener);
    if (receiver < 0) {
        close(sender);
        return false;
    }
    int one = 1;
    for (int fd : {sender, receiver}) setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

void BM_RawSocketStream(benchmark::State& state) {
    int sender = -1, receiver = -1;
    if (!raw_pair(sender, receiver)) {
        state.SkipWithError("no socket pair");
        return;
    }
    std::vector<uint8_t> message(BENCH_STATE_BYTES, 0x5A), received(BENCH_STATE_BYTES);
    for (auto _ : state) {
        size_t sent = 0, got = 0;
        while (got < message.size()) {
            if (sent < message.size()) {
                ssize_t n = send(sender, message.data() + sent, message.size() - sent,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) sent += size_t(n);
            }
            ssize_t n = recv(receiver, received.data() + got, received.size() - got, MSG_DONTWAIT);
            if (n > 0) got += size_t(n);
            if (n == 0 || (n < 0 && errno != EAGAIN)) break;
        }
        if (got < message.size()) {
            state.SkipWithError("connection lost");
            break;
        }
        benchmark::DoNotOptimize(received.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * BENCH_STATE_BYTES);
    close(sender);
    close(receiver);
}
BENCHMARK(BM_RawSocketStream)->UseRealTime();

// Writes the flood frames over and over, from `at`, until the socket takes no more.
void fill_with_frames(int fd, const std::vector<uint8_t>& frames, size_t& at) {
    for (;;) {
        ssize_t n = send(fd, frames.data() + at, frames.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) return;
        at = (at + size_t(n)) % frames.size();
    }
}

void BM_NetFloodPass(benchmark::State& state) {
    const size_t payload = size_t(state.range(0));
    if (net_listen_start(0) != 0) {
        state.SkipWithError("no listening socket");
        return;
    }
    int sender = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(kit_test_net_listen_port()));
    int host = -1;
    if (connect(sender, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        for (int i = 0; i < 100000 && host == -1; ++i) host = net_accept_new();
    }
    net_listen_stop();
    if (host < 0) {
        state.SkipWithError("no connection");
        close(sender);
        net_shutdown();
        return;
    }
    // Whole frames, so that the stream goes on where the buffer starts again.
    std::vector<uint8_t> frames;
    while (frames.size() < 60000) {
        frames.insert(frames.end(), {uint8_t(payload), 0, 0, 0});
        if (payload == 1) frames.push_back(0x5A);
    }
    std::vector<uint8_t> sink(NET_RECV_CALL_MAX);
    size_t wire = 0, frames_taken = 0, at = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fill_with_frames(sender, frames, at);
        state.ResumeTiming();
        int pending = GetNetWorkDataLength(host);
        if (pending < 0) {
            state.SkipWithError("connection lost");
            break;
        }
        if (pending > 0) NetWorkRecv(host, sink.data(), pending);
        KitTestNetIntake intake = kit_test_net_last_intake(host);
        wire += intake.wire_bytes;
        frames_taken += intake.frames;
    }
    state.counters["wire_bytes_per_call"] =
        benchmark::Counter(double(wire) / double(state.iterations()));
    state.counters["frames_per_call"] =
        benchmark::Counter(double(frames_taken) / double(state.iterations()));
    close(sender);
    net_shutdown();
}
BENCHMARK(BM_NetFloodPass)->Arg(0)->Arg(1);

}  // namespace
