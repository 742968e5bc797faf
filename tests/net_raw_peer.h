// A peer of the tests' own on 127.0.0.1: plain sockets, written and read byte for byte,
// beside the kit's network layer, and bounded waits that keep the layer moving.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace net_test {

constexpr uint8_t LOOPBACK[4] = {127, 0, 0, 1};
constexpr int WAIT_MS = 3000;

// <chrono> does not build with the game's CP932 texts.
inline int64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

inline void sleep_ms(int ms) {
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
}

// Calls done() until it is true, moving the layer's sockets between tries; false after ms.
inline bool wait_until(const std::function<bool()>& done, int ms = WAIT_MS) {
    int64_t end = now_ms() + ms;
    for (;;) {
        net_poll();
        if (done()) return true;
        if (now_ms() > end) return false;
        sleep_ms(1);
    }
}

inline sockaddr_in loopback_address(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    return a;
}

// A function run on a thread of its own, joined at the latest when this goes (std::thread
// comes with <chrono>, which does not build with the game's CP932 texts).
class Background {
   public:
    explicit Background(std::function<void()> f) : f_(std::move(f)) {
        started_ = pthread_create(&thread_, nullptr, &run, this) == 0;
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    ~Background() { join(); }
    void join() {
        if (started_) pthread_join(thread_, nullptr);
        started_ = false;
    }

   private:
    static void* run(void* self) {
        static_cast<Background*>(self)->f_();
        return nullptr;
    }
    std::function<void()> f_;
    pthread_t thread_{};
    bool started_ = false;
};

// An owned socket descriptor.
struct RawSocket {
    int fd = -1;
    RawSocket() = default;
    explicit RawSocket(int f) : fd(f) {}
    RawSocket(RawSocket&& o) noexcept : fd(o.fd) { o.fd = -1; }
    RawSocket& operator=(RawSocket&& o) noexcept {
        reset();
        fd = o.fd;
        o.fd = -1;
        return *this;
    }
    ~RawSocket() { reset(); }
    void reset() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

// A blocking connect to 127.0.0.1:port; the socket is non-blocking afterwards.
// receive_buffer > 0 makes the socket's receive buffer small before it connects.
inline RawSocket raw_connect(int port, int receive_buffer = 0) {
    RawSocket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (receive_buffer > 0)
        setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a = loopback_address(port);
    if (connect(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return RawSocket{};
    int one = 1;
    setsockopt(s.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(s.fd, F_SETFL, fcntl(s.fd, F_GETFL) | O_NONBLOCK);
    return s;
}

// A raw client of the layer's listening socket (opened on any free port when none is open),
// and the layer's handle of it.
inline int accept_raw(RawSocket& raw, int receive_buffer = 0) {
    if (kit_test_net_listen_port() < 0) {
        EXPECT_EQ(net_listen_start(0), 0);
    }
    raw = raw_connect(kit_test_net_listen_port(), receive_buffer);
    EXPECT_GE(raw.fd, 0);
    int handle = -1;
    EXPECT_TRUE(wait_until([&] { return (handle = net_accept_new()) != -1; }));
    return handle;
}

// A listening socket on 127.0.0.1 at a free port.
inline RawSocket raw_listen(int backlog, int& port) {
    RawSocket s(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a = loopback_address(0);
    if (bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s.fd, backlog) != 0)
        return RawSocket{};
    socklen_t len = sizeof a;
    getsockname(s.fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return s;
}

// A port where nothing listens (bound a moment ago and let go).
inline int free_port() {
    int port = 0;
    RawSocket s = raw_listen(1, port);
    return port;
}

// Writes every byte, moving the layer along while the socket is full; false on failure.
inline bool raw_write(int fd, const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    int64_t end = now_ms() + WAIT_MS;
    while (n > 0) {
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            p += w;
            n -= size_t(w);
            continue;
        }
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        if (now_ms() > end) return false;
        net_poll();
    }
    return true;
}

inline bool raw_write(int fd, const std::vector<uint8_t>& bytes) {
    return raw_write(fd, bytes.data(), bytes.size());
}

// Reads exactly n bytes, moving the layer along meanwhile; false when they do not come.
inline bool raw_read(int fd, void* out, size_t n, int ms = WAIT_MS) {
    uint8_t* p = static_cast<uint8_t*>(out);
    int64_t end = now_ms() + ms;
    while (n > 0) {
        ssize_t r = recv(fd, p, n, MSG_DONTWAIT);
        if (r > 0) {
            p += r;
            n -= size_t(r);
            continue;
        }
        if (r == 0) return false;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
        if (now_ms() > end) return false;
        net_poll();
        pollfd pf{fd, POLLIN, 0};
        poll(&pf, 1, 1);
    }
    return true;
}

// Bytes waiting on the raw socket right now (after a short settle), without taking them.
inline int raw_available(int fd) {
    sleep_ms(20);
    net_poll();
    uint8_t probe[4096];
    ssize_t r = recv(fd, probe, sizeof probe, MSG_PEEK | MSG_DONTWAIT);
    return r > 0 ? int(r) : 0;
}

// Ends the raw socket with a reset instead of an orderly close.
inline void raw_reset(RawSocket& raw) {
    linger hard{1, 0};
    setsockopt(raw.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    raw.reset();
}

// A frame as the wire carries it: the 4-byte little-endian length, then the payload.
inline std::vector<uint8_t> frame(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> out;
    uint32_t n = uint32_t(payload.size());
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(n >> (8 * i)));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// n bytes counting up from `first`, so that any misplaced byte shows.
inline std::vector<uint8_t> pattern(size_t n, uint8_t first = 0) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(first + i * 7);
    return v;
}

// What this machine's system holds for a TCP socket on IPv4 (its row of /proc/net/tcp): the
// one whose local port is `local_port` and whose peer's port is `peer_port` (0: the listening
// socket). Tests read it to wait for what has reached the other end's system, such as a
// connection accepted or a close arrived, without touching the layer's sockets.
struct TcpRow {
    int state = -1;  // the system's TCP state: 1 established, 8 closed by the peer, 10 listening
    long queue = 0;  // a listening socket: connections not yet accepted
};

inline bool tcp_row(int local_port, int peer_port, TcpRow& row) {
    FILE* f = std::fopen("/proc/net/tcp", "r");
    if (!f) return false;
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
        unsigned local = 0, peer = 0, state = 0;
        unsigned long sent = 0, received = 0;
        if (std::sscanf(line, " %*d: %*x:%x %*x:%x %x %lx:%lx", &local, &peer, &state, &sent,
                        &received) != 5)
            continue;
        if (int(local) != local_port || int(peer) != peer_port) continue;
        row.state = int(state);
        row.queue = long(received);
        found = true;
    }
    std::fclose(f);
    return found;
}

// Waits until the listening socket on `port` has no connection left to accept, that is the
// layer has taken every connection made so far; false after ms.
inline bool wait_until_accepted(int port, int ms = WAIT_MS) {
    const int64_t end = now_ms() + ms;
    for (;;) {
        TcpRow row;
        if (tcp_row(port, 0, row) && row.state == 10 && row.queue == 0) return true;
        if (now_ms() > end) return false;
        sleep_ms(1);
    }
}

// The local port of a socket.
inline int local_port_of(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Waits until the far end's system on `port` has seen the close or reset of the connection
// made from local port `from_port`; false after ms.
inline bool wait_until_the_end_arrived(int port, int from_port, int ms = WAIT_MS) {
    const int64_t end = now_ms() + ms;
    for (;;) {
        TcpRow row;
        if (!tcp_row(port, from_port, row) || row.state != 1) return true;
        if (now_ms() > end) return false;
        sleep_ms(1);
    }
}

}  // namespace net_test
