// The network operations: one listening socket, connections made or accepted, and the
// game's bytes carried both ways in frames (net_frames.h), over non-blocking IPv4 TCP
// sockets driven on the main thread by every network call and every message pump.
//
// A connection's handle stays valid until net_close or net_drop. Once the peer has closed or reset
// the connection, sends report -1 while what was received can still be counted and read.
// In the error state (an over-long frame announced, or a peer that stopped reading until
// the send queue was full) the socket is closed and every send, count and read reports -1.
// Log.txt gets one line for each way a connection ends, and one for a port that could not
// be opened until a listen succeeds again.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <vector>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "platform/net_frames.h"
#include "platform/window.h"

namespace {

constexpr int NET_LISTEN_BACKLOG = 5;
constexpr int NET_CONNECT_WAIT_MS = 2000;
constexpr int NET_CLOSE_RECEIVE_MS = 1000;
constexpr int NET_CLOSE_SEND_MS = 1000;
// A wait polls its socket for at most this long at a time, so that the other
// connections keep moving.
constexpr int NET_WAIT_SLICE_MS = 10;
// Connections held at once; further clients wait in the listening socket's backlog.
constexpr size_t NET_CONNECTION_MAX = 16;

// The ways a connection ends, each logged once per connection.
constexpr unsigned NET_END_CLOSED = 1;
constexpr unsigned NET_END_RESET = 2;
constexpr unsigned NET_END_SEND_FAILED = 4;
constexpr unsigned NET_END_FRAME_TOO_LONG = 8;
constexpr unsigned NET_END_QUEUE_FULL = 16;

struct Connection {
    int handle = 0;
    int fd = -1;
    bool accepted = false;  // came in through the listening socket
    bool reported = false;  // net_accept_new has given it out
    bool can_send = true;   // false once the peer closed or reset the connection
    bool can_receive = true;
    bool error = false;
    unsigned logged = 0;  // NET_END_ causes already in the log
    KitTestNetIntake last_intake;
    uint8_t peer_ip[4] = {};
    int peer_port = 0;
    NetFrameReceiver received;
    NetFrameSender queued;
};

struct NetState {
    int listen_fd = -1;
    int next_handle = 1;
    std::map<int, Connection> connections;
    // The last port that could not be opened and why, so that a retry every second does
    // not fill the log; forgotten when a listen succeeds.
    int listen_failed_port = -1;
    int listen_failed_errno = 0;
};

NetState g_net;
// Calls of net_connect in this process, for the tests (kit_test_net_connect_calls).
int g_connect_calls = 0;
uint8_t g_recv_chunk[NET_RECV_CALL_MAX];
// One poll of every socket per call; the handle beside each (0 for the listening socket).
std::vector<pollfd> g_poll_fds;
std::vector<int> g_poll_handles;

int64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void log_end(Connection& c, unsigned cause, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// One line for the connection's first end of this kind.
void log_end(Connection& c, unsigned cause, const char* format, ...) {
    if (c.logged & cause) return;
    c.logged |= cause;
    char why[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(why, sizeof why, format, args);
    va_end(args);
    plat_log("network: connection %d (%u.%u.%u.%u:%d): %s", c.handle, c.peer_ip[0], c.peer_ip[1],
             c.peer_ip[2], c.peer_ip[3], c.peer_port, why);
}

void close_fd(Connection& c) {
    if (c.fd >= 0) close(c.fd);
    c.fd = -1;
}

// Nothing more can come: the socket is of no further use once nothing can go either.
void stop_receiving(Connection& c) {
    c.can_receive = false;
    c.can_send = false;
    c.queued = NetFrameSender{};
    close_fd(c);
}

void stop_sending(Connection& c) {
    c.can_send = false;
    c.queued = NetFrameSender{};
    if (!c.can_receive) close_fd(c);
}

void enter_error(Connection& c) {
    c.error = true;
    c.can_send = false;
    c.can_receive = false;
    c.received = NetFrameReceiver{};
    c.queued = NetFrameSender{};
    close_fd(c);
}

// Takes what has arrived, within one pass's bound (net_frames_intake).
void receive_within_bound(Connection& c, KitTestNetIntake& intake) {
    for (;;) {
        size_t want =
            c.can_receive && !c.error ? net_frames_intake(c.received, intake.wire_bytes) : 0;
        if (want == 0) return;
        ssize_t n = recv(c.fd, g_recv_chunk, want, MSG_DONTWAIT);
        if (n > 0) {
            intake.wire_bytes += size_t(n);
            int64_t frames_before = c.received.frames;
            bool ok = net_frames_receive(c.received, g_recv_chunk, size_t(n));
            intake.frames += size_t(c.received.frames - frames_before);
            if (!ok) {
                log_end(c, NET_END_FRAME_TOO_LONG,
                        "the peer announced a frame of %u bytes, more than the %u a frame may "
                        "hold; the connection is closed",
                        c.received.refused_length, NET_FRAME_MAX);
                enter_error(c);
                return;
            }
            if (size_t(n) < want) return;  // drained: spare the next call
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n == 0) {
            log_end(c, NET_END_CLOSED, "the peer closed the connection");
        } else {
            log_end(c, NET_END_RESET, "the connection was reset (%s)", std::strerror(errno));
        }
        stop_receiving(c);
        return;
    }
}

void receive(Connection& c) {
    KitTestNetIntake intake;
    receive_within_bound(c, intake);
    c.last_intake = intake;
}

void send_failed(Connection& c) {
    log_end(c, NET_END_SEND_FAILED, "sending failed (%s)", std::strerror(errno));
    stop_sending(c);  // the peer is gone; what it sent before may still be read
}

void push(Connection& c) {
    while (c.can_send && !c.error) {
        NetWritePiece pieces[2];
        int count = net_frames_next(c.queued, pieces);
        if (count == 0) return;
        iovec iov[2];
        for (int i = 0; i < count; ++i)
            iov[i] = {const_cast<uint8_t*>(pieces[i].data), pieces[i].size};
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = size_t(count);
        ssize_t n = sendmsg(c.fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n >= 0) {
            net_frames_written(c.queued, size_t(n));
            continue;
        }
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return;
        send_failed(c);
    }
}

void set_socket_options(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int add_connection(int fd, const sockaddr_in& peer, bool accepted) {
    set_socket_options(fd);
    int handle = g_net.next_handle++;
    Connection& c = g_net.connections[handle];
    c.handle = handle;
    c.fd = fd;
    c.accepted = accepted;
    std::memcpy(c.peer_ip, &peer.sin_addr.s_addr, 4);
    c.peer_port = ntohs(peer.sin_port);
    return handle;
}

void accept_waiting() {
    while (g_net.listen_fd >= 0 && g_net.connections.size() < NET_CONNECTION_MAX) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        int fd = accept4(g_net.listen_fd, reinterpret_cast<sockaddr*>(&peer), &len,
                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            add_connection(fd, peer, true);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // none waiting, or out of descriptors: try again at the next event
    }
}

Connection* find(int handle) {
    auto it = g_net.connections.find(handle);
    return it == g_net.connections.end() ? nullptr : &it->second;
}

// Waits up to ms for the socket to be ready for `events`, moving the other connections on.
void wait_for(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    poll(&p, 1, ms < NET_WAIT_SLICE_MS ? ms : NET_WAIT_SLICE_MS);
    net_poll();
}

int connect_wait(int fd) {
    int64_t deadline = now_ms() + NET_CONNECT_WAIT_MS;
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        int64_t left = deadline - now_ms();
        if (left <= 0) return -1;
        int ready = poll(&p, 1, int(left < NET_WAIT_SLICE_MS ? left : NET_WAIT_SLICE_MS));
        if (ready > 0) {
            int err = 0;
            socklen_t len = sizeof err;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return -1;
            return 0;
        }
        net_poll();
    }
}

}  // namespace

namespace {

// Fills g_poll_fds with every socket that has something to wait for.
void gather_poll_fds() {
    g_poll_fds.clear();
    g_poll_handles.clear();
    if (g_net.listen_fd >= 0) {
        g_poll_fds.push_back({g_net.listen_fd, POLLIN, 0});
        g_poll_handles.push_back(0);
    }
    for (auto& [handle, c] : g_net.connections) {
        short events = 0;
        if (c.can_receive && net_frames_intake(c.received, 0) > 0) events |= POLLIN;
        if (c.can_send && !net_frames_sent(c.queued)) events |= POLLOUT;
        if (c.fd < 0 || events == 0) continue;
        g_poll_fds.push_back({c.fd, events, 0});
        g_poll_handles.push_back(handle);
    }
}

void handle_poll_events() {
    for (size_t i = 0; i < g_poll_fds.size(); ++i) {
        short ready = g_poll_fds[i].revents;
        if (ready == 0) continue;
        if (g_poll_handles[i] == 0) {
            accept_waiting();
            continue;
        }
        Connection* c = find(g_poll_handles[i]);
        if (ready & (POLLIN | POLLERR | POLLHUP)) receive(*c);
        if (ready & (POLLOUT | POLLERR | POLLHUP)) push(*c);
    }
}

}  // namespace

void net_poll() {
    gather_poll_fds();
    if (g_poll_fds.empty() || poll(g_poll_fds.data(), g_poll_fds.size(), 0) <= 0) return;
    handle_poll_events();
}

int net_wait_events(int ms) {
    if (ms < 0) ms = 0;
    if (ms > NET_WAIT_EVENTS_MAX_MS) ms = NET_WAIT_EVENTS_MAX_MS;
    gather_poll_fds();
    int ready = poll(g_poll_fds.empty() ? nullptr : g_poll_fds.data(), g_poll_fds.size(), ms);
    if (ready > 0) handle_poll_events();
    return 0;
}

int net_send_backlog(int handle) {
    // Asked once a battle step: only this connection's queue is pushed on, without a pass
    // over every socket.
    Connection* c = find(handle);
    if (!c) return -1;
    push(*c);
    size_t backlog = net_frames_queued(c->queued);
    int unsent = 0;
    if (c->fd >= 0 && c->can_send && ioctl(c->fd, SIOCOUTQ, &unsent) == 0 && unsent > 0)
        backlog += size_t(unsent);
    return backlog > size_t(INT_MAX) ? INT_MAX : int(backlog);
}

int net_connection_lost(int handle) {
    net_poll();
    Connection* c = find(handle);
    if (!c) return -1;
    return c->error || !c->can_receive || !c->can_send ? 1 : 0;
}

void net_shutdown() {
    for (auto& [handle, c] : g_net.connections) {
        push(c);  // what the socket takes at once; nobody waits at shut-down
        close_fd(c);
    }
    g_net.connections.clear();
    if (g_net.listen_fd >= 0) close(g_net.listen_fd);
    g_net.listen_fd = -1;
}

namespace {

// Once per port and reason: the listen scene retries about once a second.
void log_listen_failure(int port, int error) {
    if (g_net.listen_failed_port == port && g_net.listen_failed_errno == error) return;
    g_net.listen_failed_port = port;
    g_net.listen_failed_errno = error;
    plat_log("network: port %d could not be opened: %s", port, std::strerror(error));
}

}  // namespace

int net_listen_start(int port) {
    net_poll();
    if (g_net.listen_fd >= 0 || port < 0 || port > 65535) return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        log_listen_failure(port, errno);
        return -1;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(uint16_t(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd, NET_LISTEN_BACKLOG) != 0) {
        int error = errno;
        close(fd);
        log_listen_failure(port, error);
        return -1;
    }
    g_net.listen_fd = fd;
    g_net.listen_failed_port = -1;
    g_net.listen_failed_errno = 0;
    return 0;
}

int net_accept_new() {
    net_poll();
    // Handles grow with time, so the highest unreported one is the newest.
    for (auto it = g_net.connections.rbegin(); it != g_net.connections.rend(); ++it) {
        if (it->second.accepted && !it->second.reported) {
            it->second.reported = true;
            return it->first;
        }
    }
    return -1;
}

int net_listen_stop() {
    net_poll();
    if (g_net.listen_fd < 0) return -1;
    close(g_net.listen_fd);
    g_net.listen_fd = -1;
    return 0;
}

int net_get_peer_ip(int handle, uint8_t* ip4) {
    net_poll();
    Connection* c = find(handle);
    if (!c || !ip4) return -1;
    std::memcpy(ip4, c->peer_ip, 4);
    return 0;
}

int net_connect(const uint8_t* ip4, int port) {
    ++g_connect_calls;
    net_poll();
    if (!ip4 || port <= 0 || port > 65535) return -1;
    for (auto& [handle, c] : g_net.connections) {
        if (c.can_send && !c.error && c.peer_port == port && std::memcmp(c.peer_ip, ip4, 4) == 0)
            return handle;
    }
    if (g_net.connections.size() >= NET_CONNECTION_MAX) return -1;
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    std::memcpy(&addr.sin_addr.s_addr, ip4, 4);
    addr.sin_port = htons(uint16_t(port));
    int r = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (r != 0 && (errno != EINPROGRESS || connect_wait(fd) != 0)) {
        close(fd);
        return -1;
    }
    return add_connection(fd, addr, false);
}

// The frame of a send on an idle connection goes straight from the caller's bytes; only
// what the socket does not take is queued.
void send_straight(Connection& c, const void* data, size_t n) {
    uint8_t header[NET_HEADER_BYTES];
    net_frames_put_length(header, uint32_t(n));
    iovec iov[2] = {{header, sizeof header}, {const_cast<void*>(data), n}};
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = 2;
    ssize_t written;
    do {
        written = sendmsg(c.fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (written < 0 && errno == EINTR);
    if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        send_failed(c);
        return;
    }
    if (size_t(written < 0 ? 0 : written) < sizeof header + n)
        net_frames_queue_rest(c.queued, data, n, size_t(written < 0 ? 0 : written));
}

int NetWorkSend(int handle, const void* data, int length) {
    net_poll();
    Connection* c = find(handle);
    if (!c || c->error || !c->can_send || length < 0 || (length > 0 && !data)) return -1;
    if (length == 0) return 0;  // no frame is empty
    if (net_frames_sent(c->queued) && uint32_t(length) <= c->queued.frame_max) {
        send_straight(*c, data, size_t(length));
    } else {
        switch (net_frames_queue(c->queued, data, size_t(length))) {
            case NetQueueResult::queued:
                push(*c);
                break;
            case NetQueueResult::too_long:
                return -1;  // one frame could not carry it, and a send is never split
            case NetQueueResult::queue_full:
                log_end(*c, NET_END_QUEUE_FULL,
                        "the peer stopped reading: the send queue would pass its bound of %zu "
                        "bytes; the connection is closed",
                        NET_SEND_QUEUE_MAX);
                enter_error(*c);
                return -1;
        }
    }
    return c->can_send ? 0 : -1;
}

int GetNetWorkDataLength(int handle) {
    net_poll();
    Connection* c = find(handle);
    if (!c || c->error) return -1;
    int64_t pending = net_frames_pending(c->received);
    if (pending > INT_MAX) return INT_MAX;
    if (pending < INT_MIN) return INT_MIN;
    return int(pending);
}

int NetWorkRecv(int handle, void* buffer, int length) {
    // Bytes already buffered are read without touching the sockets: a peer's flood then
    // gets no extra passes, and the exchange's many reads cost little.
    Connection* c = find(handle);
    if (!c || length < 0 || size_t(length) > net_frames_buffered(c->received)) {
        net_poll();
        c = find(handle);
    }
    if (!c || c->error) return -1;
    return net_frames_read(c->received, buffer, length) ? 0 : -1;
}

int net_close(int handle) {
    net_poll();
    Connection* c = find(handle);
    if (!c) return -1;
    int64_t deadline = now_ms() + NET_CLOSE_RECEIVE_MS;
    while (c->can_receive && net_frames_mid_frame(c->received) &&
           net_frames_intake(c->received, 0) > 0 && now_ms() < deadline) {
        wait_for(c->fd, POLLIN, int(deadline - now_ms()));
    }
    deadline = now_ms() + NET_CLOSE_SEND_MS;
    while (c->can_send && !net_frames_sent(c->queued) && now_ms() < deadline) {
        wait_for(c->fd, POLLOUT, int(deadline - now_ms()));
    }
    if (c->fd >= 0) shutdown(c->fd, SHUT_WR);
    close_fd(*c);
    g_net.connections.erase(handle);
    return 0;
}

int net_drop(int handle) {
    // No pass over the sockets either: dropping a handful of strays in a row costs a
    // handful of closes, and accepts nothing new meanwhile.
    Connection* c = find(handle);
    if (!c) return -1;
    close_fd(*c);
    g_net.connections.erase(handle);
    return 0;
}

int kit_test_net_listen_port() {
    if (g_net.listen_fd < 0) return -1;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getsockname(g_net.listen_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
    return ntohs(addr.sin_port);
}

int kit_test_net_unread(int handle) {
    Connection* c = find(handle);
    return c ? int(net_frames_buffered(c->received)) : -1;
}

int kit_test_net_queued(int handle) {
    Connection* c = find(handle);
    return c ? int(net_frames_queued(c->queued)) : -1;
}

int kit_test_net_connect_calls() {
    return g_connect_calls;
}

int kit_test_net_socket(int handle) {
    Connection* c = find(handle);
    return c ? c->fd : -1;
}

KitTestNetIntake kit_test_net_last_intake(int handle) {
    Connection* c = find(handle);
    return c ? c->last_intake : KitTestNetIntake{};
}
