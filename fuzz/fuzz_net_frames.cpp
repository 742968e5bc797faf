// Any byte stream into the frame receiver, cut anywhere, with reads and counts in between,
// held against a plain parse of everything received so far; the same stream taken in
// passes within the receiver's bounds (per pass, and on unread bytes), giving the same
// payload; and any sends through the frame sender, written in any pieces, arriving whole
// and never split between frames.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/net_frames.h"

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

// What a whole stream holds: every payload byte received, the complete-frame bytes, and
// whether an over-long length came.
struct Parsed {
    std::vector<uint8_t> payload;
    int64_t complete = 0;
    bool error = false;
};

Parsed parse(const std::vector<uint8_t>& stream) {
    Parsed p;
    size_t at = 0;
    while (at + 4 <= stream.size()) {
        uint32_t n = uint32_t(stream[at]) | uint32_t(stream[at + 1]) << 8 |
                     uint32_t(stream[at + 2]) << 16 | uint32_t(stream[at + 3]) << 24;
        if (n > NET_FRAME_MAX) {
            p.error = true;
            return p;
        }
        at += 4;
        size_t have = std::min(size_t(n), stream.size() - at);
        p.payload.insert(p.payload.end(), stream.begin() + at, stream.begin() + at + have);
        if (have == n) p.complete += n;
        at += have;
    }
    return p;
}

void check_counts(const NetFrameReceiver& r, const std::vector<uint8_t>& stream, int64_t read) {
    if (r.error) return;
    Parsed p = parse(stream);
    // The bytes that made the error were not kept in `stream`, so it never ends in one.
    check(!p.error);
    check(net_frames_pending(r) == p.complete - read);
    check(net_frames_buffered(r) == p.payload.size() - size_t(read));
}

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool more() const { return at < size; }
    uint32_t take(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v = v << 8 | (at < size ? data[at++] : 0);
        return v;
    }
};

// Each check parses the whole stream again: a long script checks its first steps only,
// then its end.
constexpr int FUZZ_CHECKS_MAX = 64;
// Frames of the real limit are slow to copy about: the sender's limit is short here.
constexpr uint32_t FUZZ_FRAME_MAX = 3000;

void receive_script(Input& in) {
    NetFrameReceiver r;
    std::vector<uint8_t> stream;
    int64_t read = 0;
    int checks = 0;
    while (in.more()) {
        uint32_t op = in.take(1);
        if (op % 3 == 0) {  // the next bytes arrive
            size_t n = std::min(size_t(in.take(1)) + 1, in.size - in.at);
            bool ok = net_frames_receive(r, in.data + in.at, n);
            if (!r.error) stream.insert(stream.end(), in.data + in.at, in.data + in.at + n);
            in.at += n;
            check(ok == !r.error);
        } else if (op % 3 == 1) {  // a read
            int count = int(in.take(2)) - 8;
            std::vector<uint8_t> out(size_t(std::max(count, 1)), 0x5A);
            size_t before = net_frames_buffered(r);
            bool ok = net_frames_read(r, out.data(), count);
            check(ok == (!r.error && count >= 0 && size_t(count) <= before));
            if (ok && checks++ < FUZZ_CHECKS_MAX) {
                Parsed p = parse(stream);
                check(std::equal(out.begin(), out.begin() + count, p.payload.begin() + read));
            }
            if (ok) read += count;
            if (!ok) check(out[0] == 0x5A);
        } else if (checks++ < FUZZ_CHECKS_MAX) {
            check_counts(r, stream, read);
        }
    }
    check_counts(r, stream, read);
}

// A stream taken in passes as the sockets take it: each pass within net_frames_intake,
// reads of any size between passes. Nothing is lost or reordered, the bounds hold, and
// the stream always moves on.
void bounded_script(Input& in) {
    NetFrameReceiver r;
    r.pass_max = 1 + in.take(1);
    r.unread_max = 1 + in.take(2) % 4096;
    std::vector<uint8_t> stream(in.data + in.at, in.data + in.size);
    // The script's ops come from the stream's own bytes, read backwards.
    size_t at = 0, op_at = stream.size();
    std::vector<uint8_t> got;
    while (at < stream.size() && !r.error) {
        uint8_t op = op_at > 0 ? stream[--op_at] : 0;
        size_t taken = 0;
        for (size_t want; (want = net_frames_intake(r, taken)) > 0 && at < stream.size();) {
            size_t n = std::min({want, size_t(op % 97) + 1, stream.size() - at});
            net_frames_receive(r, stream.data() + at, n);
            at += n;
            taken += n;
            check(net_frames_buffered(r) <= r.unread_max);
        }
        check(taken <= r.pass_max);
        if (r.error) break;
        // A read of some buffered bytes, or of all when the buffer is full, as the game would.
        size_t buffered = net_frames_buffered(r);
        size_t count =
            net_frames_intake(r, 0) == 0 ? buffered : std::min(buffered, size_t(op % 13));
        size_t before = got.size();
        got.resize(before + count);
        check(net_frames_read(r, got.data() + before, int(count)));
    }
    if (!r.error) {
        size_t rest = net_frames_buffered(r);
        size_t before = got.size();
        got.resize(before + rest);
        check(net_frames_read(r, got.data() + before, int(rest)));
    }
    Parsed p = parse(std::vector<uint8_t>(stream.begin(), stream.begin() + long(at)));
    check(r.error == p.error);
    if (!r.error) check(got == p.payload && at == stream.size());
}

void send_script(Input& in) {
    NetFrameSender s;
    s.frame_max = FUZZ_FRAME_MAX;
    std::vector<uint8_t> sent, wire;
    std::vector<size_t> send_ends;  // where each send ends in the payload
    while (in.more()) {
        uint32_t op = in.take(1);
        if (op % 2 == 0) {
            // A send, up to a little longer than a frame.
            size_t n = in.take(2) % (FUZZ_FRAME_MAX + 2);
            std::vector<uint8_t> data(n, uint8_t(op));
            if (n > 0) data[0] = uint8_t(sent.size());
            if (op % 4 == 2 && n > 0 && n <= FUZZ_FRAME_MAX && net_frames_sent(s)) {
                // Written straight from the caller's bytes, as far as the socket takes them.
                size_t written = std::min(size_t(in.take(2)), 4 + n);
                uint8_t header[4];
                net_frames_put_length(header, uint32_t(n));
                for (size_t i = 0; i < written; ++i)
                    wire.push_back(i < 4 ? header[i] : data[i - 4]);
                net_frames_queue_rest(s, data.data(), n, written);
                sent.insert(sent.end(), data.begin(), data.end());
                send_ends.push_back(sent.size());
                continue;
            }
            NetQueueResult q = net_frames_queue(s, data.data(), n);
            check((q == NetQueueResult::too_long) == (n > FUZZ_FRAME_MAX));
            if (q != NetQueueResult::queued) continue;
            sent.insert(sent.end(), data.begin(), data.end());
            if (n > 0) send_ends.push_back(sent.size());
        } else {
            // The socket takes up to some bytes.
            size_t budget = in.take(2);
            NetWritePiece pieces[2];
            while (budget > 0) {
                int count = net_frames_next(s, pieces);
                if (count == 0) break;
                size_t written = 0;
                for (int i = 0; i < count && budget > 0; ++i) {
                    size_t take = std::min(budget, pieces[i].size);
                    wire.insert(wire.end(), pieces[i].data, pieces[i].data + take);
                    budget -= take;
                    written += take;
                }
                net_frames_written(s, written);
            }
        }
    }
    NetWritePiece pieces[2];
    while (int count = net_frames_next(s, pieces)) {
        size_t written = 0;
        for (int i = 0; i < count; ++i) {
            wire.insert(wire.end(), pieces[i].data, pieces[i].data + pieces[i].size);
            written += pieces[i].size;
        }
        net_frames_written(s, written);
    }
    check(net_frames_sent(s));
    // Whole frames, none empty or too long, each ending where a send ends.
    Parsed p = parse(wire);
    check(!p.error && p.payload == sent && size_t(p.complete) == sent.size());
    size_t at = 0, payload_at = 0;
    while (at < wire.size()) {
        uint32_t n = uint32_t(wire[at]) | uint32_t(wire[at + 1]) << 8 |
                     uint32_t(wire[at + 2]) << 16 | uint32_t(wire[at + 3]) << 24;
        check(n > 0 && n <= FUZZ_FRAME_MAX);
        payload_at += n;
        check(std::binary_search(send_ends.begin(), send_ends.end(), payload_at));
        at += 4 + n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Input in{data + 1, size - 1};
    switch (data[0] % 3) {
        case 0:
            receive_script(in);
            break;
        case 1:
            send_script(in);
            break;
        default:
            bounded_script(in);
            break;
    }
    return 0;
}
