// The frames of the network byte stream, without sockets: the receiver that turns any
// stream of bytes into the payload bytes, counted by complete frames, and the sender
// that turns the sends queued on a connection into frames. net.cpp drives both over
// its sockets; the tests and the fuzzer drive them directly.
//
// A frame on the wire is a 4-byte little-endian payload length L, then the L bytes.
// Several sends may share a frame, a send is never split, our own frames are never empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

// The longest frame either side accepts; a longer announced length is an error. Our own
// sender never puts more than this into one frame, and refuses a single send longer.
constexpr uint32_t NET_FRAME_MAX = 1u << 20;
// The sends a connection may hold unwritten; one more byte is the peer's fault (it stopped
// reading), and the connection goes into the error state.
constexpr size_t NET_SEND_QUEUE_MAX = size_t(4) << 20;
// The received bytes a connection holds unread before it stops taking more from the socket
// (the peer then waits on the connection). Larger than a frame, so that a full buffer
// always holds complete frames the game can read.
constexpr size_t NET_RECV_BUFFER_MAX = size_t(4) << 20;
// The wire bytes one pass of event processing takes from one connection's socket. A peer's
// empty or tiny frames add few unread bytes, so the unread bound alone would let a flood
// keep one pass reading for seconds. 64 KiB a pass still carries a 2.2 MB/s state stream,
// or a 6 MB backlog within a second at three passes a frame.
constexpr size_t NET_RECV_CALL_MAX = 64 * 1024;
constexpr int NET_HEADER_BYTES = 4;

struct NetFrameReceiver {
    size_t pass_max = NET_RECV_CALL_MAX;      // the bounds of net_frames_intake (the
    size_t unread_max = NET_RECV_BUFFER_MAX;  // fuzzer's are short)
    uint8_t header[NET_HEADER_BYTES] = {};
    int header_have = 0;         // header bytes of the next frame taken so far
    bool in_frame = false;       // a header was taken and its payload is still arriving
    uint32_t frame_length = 0;   // L of the frame in progress
    uint32_t frame_left = 0;     // payload bytes the frame in progress still lacks
    std::vector<uint8_t> bytes;  // received payload bytes; the unread ones from `head`
    size_t head = 0;
    int64_t complete = 0;         // payload bytes of complete frames, ever
    int64_t read = 0;             // payload bytes read, ever
    int64_t frames = 0;           // frame headers taken, ever (empty frames too)
    bool error = false;           // a frame longer than NET_FRAME_MAX was announced
    uint32_t refused_length = 0;  // the length that made the error
};

// Takes the next n bytes of the stream. Returns false once the stream is in error; bytes
// after an over-long header are not taken, nor is the announced length allocated.
bool net_frames_receive(NetFrameReceiver& r, const uint8_t* data, size_t n);
// How many more wire bytes one pass may take, having taken `taken` already: within
// pass_max a pass and unread_max unread bytes (header bytes add none, so taking this many
// never passes the bound). 0 when the pass or the buffer is full, or in error.
size_t net_frames_intake(const NetFrameReceiver& r, size_t taken);
// Payload bytes in complete frames less every byte read; below zero while a read has
// taken bytes of a frame still arriving.
int64_t net_frames_pending(const NetFrameReceiver& r);
// Payload bytes received and not yet read, complete frames or not.
size_t net_frames_buffered(const NetFrameReceiver& r);
// True while a frame (its header or its payload) is partly received.
bool net_frames_mid_frame(const NetFrameReceiver& r);
// Copies exactly count unread bytes and removes them; false (nothing copied) when fewer
// are buffered, count is negative or the stream is in error.
bool net_frames_read(NetFrameReceiver& r, void* out, int count);

enum class NetQueueResult { queued, too_long, queue_full };

struct NetFrameSender {
    uint32_t frame_max = NET_FRAME_MAX;  // the longest frame it builds (the fuzzer's is short)
    std::vector<uint8_t> bytes;          // queued bytes; the unwritten ones from `head`
    size_t head = 0;
    std::deque<uint32_t> sends;  // lengths of the queued sends no frame has taken yet
    uint8_t header[NET_HEADER_BYTES] = {};
    int header_left = 0;      // header bytes of the frame in progress not yet written
    uint32_t frame_left = 0;  // payload bytes of the frame in progress not yet written
};

// Appends one send of n bytes (n > 0) to the queue; nothing is queued unless it fits.
NetQueueResult net_frames_queue(NetFrameSender& s, const void* data, size_t n);
// For an idle sender (net_frames_sent): one send of n bytes (0 < n <= frame_max) whose
// frame was begun by writing its header and payload straight from data, of which the
// socket took `written` bytes; the rest of that frame is queued.
void net_frames_queue_rest(NetFrameSender& s, const void* data, size_t n, size_t written);
// The 4-byte header of a frame of n payload bytes.
void net_frames_put_length(uint8_t* out, uint32_t n);
// Bytes queued and not yet written, header bytes not counted.
size_t net_frames_queued(const NetFrameSender& s);
// True when every queued byte and header is written.
bool net_frames_sent(const NetFrameSender& s);

struct NetWritePiece {
    const uint8_t* data;
    size_t size;
};
// The bytes to write next, at most two pieces (the rest of a header, then payload), with
// a new frame begun when none is in progress: its length is every whole send queued now,
// as far as NET_FRAME_MAX allows. Returns the number of pieces, 0 when nothing is queued.
int net_frames_next(NetFrameSender& s, NetWritePiece out[2]);
// Tells the sender that n bytes of what net_frames_next gave were written.
void net_frames_written(NetFrameSender& s, size_t n);
