// The frames of the network byte stream: receiver and sender state, no sockets.
#include "platform/net_frames.h"

#include <algorithm>
#include <cstring>

namespace {

// Read or written bytes at the front of a buffer are dropped once they are this many and
// at least half of it, so that moving the rest costs little per byte.
constexpr size_t NET_COMPACT_MIN = 64 * 1024;

// Once every byte is consumed the buffer is emptied; otherwise the front is erased only when head
// is at least 64 KiB and half the size. For example, with head at 64 KiB, a 100 KiB buffer is
// compacted, but a 200 KiB one is kept until more is consumed.
void compact(std::vector<uint8_t>& bytes, size_t& head) {
    if (head == bytes.size()) {
        bytes.clear();
        head = 0;
    } else if (head >= NET_COMPACT_MIN && head * 2 >= bytes.size()) {
        bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(head));
        head = 0;
    }
}

void make_room(std::vector<uint8_t>& bytes, size_t more) {
    size_t need = bytes.size() + more;
    // Capacity at least doubles, so appending frame after frame costs amortised constant time per
    // byte.
    if (bytes.capacity() < need) bytes.reserve(std::max(need, bytes.capacity() * 2));
}

}  // namespace

// A header may arrive split over several calls, and header_have carries it over. Payload bytes go
// into one contiguous buffer with no frame boundaries kept. Once error is set, every later call
// returns false at once.
bool net_frames_receive(NetFrameReceiver& r, const uint8_t* data, size_t n) {
    while (n > 0 && !r.error) {
        if (!r.in_frame) {
            size_t take = std::min(n, size_t(NET_HEADER_BYTES - r.header_have));
            std::memcpy(r.header + r.header_have, data, take);
            r.header_have += int(take);
            data += take;
            n -= take;
            if (r.header_have < NET_HEADER_BYTES) break;
            // The length is little-endian, matching net_frames_put_length: bytes 10 00 00 00 give
            // 16.
            uint32_t length = uint32_t(r.header[0]) | uint32_t(r.header[1]) << 8 |
                              uint32_t(r.header[2]) << 16 | uint32_t(r.header[3]) << 24;
            r.header_have = 0;
            // Counted before the length check, so empty and refused frames count too.
            ++r.frames;
            if (length > NET_FRAME_MAX) {
                r.error = true;
                r.refused_length = length;
                break;
            }
            // A peer's empty frame is harmless: it completes at once.
            if (length == 0) continue;
            // Room for the whole payload is reserved now, so the inserts below do not reallocate
            // piecemeal.
            make_room(r.bytes, length);
            r.in_frame = true;
            r.frame_length = length;
            r.frame_left = length;
            continue;
        }
        size_t take = std::min(n, size_t(r.frame_left));
        r.bytes.insert(r.bytes.end(), data, data + take);
        data += take;
        n -= take;
        r.frame_left -= uint32_t(take);
        if (r.frame_left == 0) {
            r.in_frame = false;
            // complete grows only by whole frames, so net_frames_pending counts only finished
            // frames' bytes.
            r.complete += r.frame_length;
        }
    }
    return !r.error;
}

// Bytes that may be received now, bounded by what is left of this pass and by the room for unread
// bytes. For example, pass_max 64, taken 40, unread_max 100 and buffered 90 give min(24, 10) = 10.
size_t net_frames_intake(const NetFrameReceiver& r, size_t taken) {
    size_t buffered = net_frames_buffered(r);
    if (r.error || taken >= r.pass_max || buffered >= r.unread_max) return 0;
    return std::min(r.pass_max - taken, r.unread_max - buffered);
}

int64_t net_frames_pending(const NetFrameReceiver& r) {
    return r.complete - r.read;
}

size_t net_frames_buffered(const NetFrameReceiver& r) {
    return r.bytes.size() - r.head;
}

bool net_frames_mid_frame(const NetFrameReceiver& r) {
    return r.in_frame || r.header_have > 0;
}

// Reads any buffered bytes, including those of a frame still arriving. A count of zero succeeds
// even with a null out.
bool net_frames_read(NetFrameReceiver& r, void* out, int count) {
    if (r.error || count < 0 || size_t(count) > net_frames_buffered(r)) return false;
    if (count == 0) return true;
    if (!out) return false;
    std::memcpy(out, r.bytes.data() + r.head, size_t(count));
    r.head += size_t(count);
    r.read += count;
    compact(r.bytes, r.head);
    return true;
}

NetQueueResult net_frames_queue(NetFrameSender& s, const void* data, size_t n) {
    // The size check comes before the queue bound. Each send's size is kept in sends, so that
    // net_frames_next can batch whole sends into one frame.
    if (n > s.frame_max) return NetQueueResult::too_long;
    if (net_frames_queued(s) + n > NET_SEND_QUEUE_MAX) return NetQueueResult::queue_full;
    if (n == 0) return NetQueueResult::queued;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    s.bytes.insert(s.bytes.end(), p, p + n);
    s.sends.push_back(uint32_t(n));
    return NetQueueResult::queued;
}

void net_frames_put_length(uint8_t* out, uint32_t n) {
    for (int i = 0; i < NET_HEADER_BYTES; ++i) out[i] = uint8_t(n >> (8 * i));
}

void net_frames_queue_rest(NetFrameSender& s, const void* data, size_t n, size_t written) {
    size_t header = std::min(written, size_t(NET_HEADER_BYTES));
    // For example, with n = 10 and written = 6, header is 4 and payload 2: header_left becomes 0,
    // frame_left 8, and bytes 2 to 9 are queued.
    size_t payload = std::min(written - header, n);
    net_frames_put_length(s.header, uint32_t(n));
    s.header_left = NET_HEADER_BYTES - int(header);
    s.frame_left = uint32_t(n - payload);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    s.bytes.insert(s.bytes.end(), p + payload, p + n);
}

size_t net_frames_queued(const NetFrameSender& s) {
    return s.bytes.size() - s.head;
}

bool net_frames_sent(const NetFrameSender& s) {
    return s.header_left == 0 && net_frames_queued(s) == 0;
}

int net_frames_next(NetFrameSender& s, NetWritePiece out[2]) {
    if (s.header_left == 0 && s.frame_left == 0) {
        if (s.sends.empty()) return 0;
        // Every whole send queued at this moment, as many as one frame may hold.
        uint32_t length = 0;
        // Whole sends are taken while they fit in what is left of frame_max. With frame_max 100
        // and sends of 60, 30 and 20, the frame carries 90 bytes and the 20 waits.
        while (!s.sends.empty() && s.sends.front() <= s.frame_max - length) {
            length += s.sends.front();
            s.sends.pop_front();
        }
        net_frames_put_length(s.header, length);
        s.header_left = NET_HEADER_BYTES;
        s.frame_left = length;
    }
    int pieces = 0;
    if (s.header_left > 0) {
        out[pieces++] = {s.header + (NET_HEADER_BYTES - s.header_left), size_t(s.header_left)};
    }
    // The two pieces are the rest of the header and then the rest of the payload, in one sendmsg.
    if (s.frame_left > 0) out[pieces++] = {s.bytes.data() + s.head, size_t(s.frame_left)};
    return pieces;
}

void net_frames_written(NetFrameSender& s, size_t n) {
    // Written bytes consume the header first; only payload bytes advance head.
    size_t header = std::min(n, size_t(s.header_left));
    s.header_left -= int(header);
    n -= header;
    size_t payload = std::min(n, size_t(s.frame_left));
    s.frame_left -= uint32_t(payload);
    s.head += payload;
    compact(s.bytes, s.head);
}
