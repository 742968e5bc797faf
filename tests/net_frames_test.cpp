// The frame sender and receiver without sockets: how queued sends become frames (with the
// frame limit and the queue bound), partial writes, and a receiver fed any split of the
// stream, with its count of complete-frame bytes and an over-long length.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/net_frames.h"

namespace {

// Writes everything the sender has, `step` bytes at a time, and returns the bytes.
std::vector<uint8_t> drain(NetFrameSender& s, size_t step = SIZE_MAX) {
    std::vector<uint8_t> wire;
    NetWritePiece pieces[2];
    // net_frames_next offers up to two pieces and returns their count, and the loop ends when it
    // returns 0. Each pass reports what it took through net_frames_written, and the first test
    // shows the next call then resumes where that write stopped.
    while (int n = net_frames_next(s, pieces)) {
        size_t budget = step;
        size_t written = 0;
        // The budget stands in for a short write. With step 3 and pieces of 2 and 17 bytes, 2
        // bytes come from the first piece and 1 from the second, and only those 3 are reported as
        // written.
        for (int i = 0; i < n && budget > 0; ++i) {
            size_t take = std::min(budget, pieces[i].size);
            wire.insert(wire.end(), pieces[i].data, pieces[i].data + take);
            written += take;
            budget -= take;
        }
        net_frames_written(s, written);
    }
    return wire;
}

// The frame lengths in a stream of whole frames.
std::vector<uint32_t> frame_lengths(const std::vector<uint8_t>& wire) {
    std::vector<uint32_t> lengths;
    // A header is four little-endian bytes. A tail shorter than a header is ignored, and a length
    // that runs past the end ends the loop at the next check.
    for (size_t at = 0; at + 4 <= wire.size();) {
        uint32_t n = uint32_t(wire[at]) | uint32_t(wire[at + 1]) << 8 |
                     uint32_t(wire[at + 2]) << 16 | uint32_t(wire[at + 3]) << 24;
        lengths.push_back(n);
        at += 4 + n;
    }
    return lengths;
}

std::vector<uint8_t> bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    // Byte i is seed + 13*i, wrapped to 8 bits by the cast. Sends with different seeds therefore
    // differ, and misplaced bytes show up in the comparisons.
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 13);
    return v;
}

TEST(NetFrameSender, AFrameTakesTheWholeSendsQueuedWhenItBegins) {
    NetFrameSender s;
    const auto a = bytes(17, 1), b = bytes(5, 2), c = bytes(9, 3);
    ASSERT_EQ(net_frames_queue(s, a.data(), a.size()), NetQueueResult::queued);
    // Half of the header and some payload go out; then two more sends are queued.
    NetWritePiece pieces[2];
    // Before anything is written, the frame is its 4-byte header (17 in the low byte) followed by
    // a's 17 payload bytes.
    ASSERT_EQ(net_frames_next(s, pieces), 2);
    EXPECT_EQ(pieces[0].size, 4u);
    EXPECT_EQ(pieces[0].data[0], 17);
    EXPECT_EQ(pieces[1].size, 17u);
    // Only 2 header bytes go out, so the frame is under way when b and c are queued.
    net_frames_written(s, 2);
    ASSERT_EQ(net_frames_queue(s, b.data(), b.size()), NetQueueResult::queued);
    ASSERT_EQ(net_frames_queue(s, c.data(), c.size()), NetQueueResult::queued);
    ASSERT_EQ(net_frames_next(s, pieces), 2);
    EXPECT_EQ(pieces[0].size, 2u) << "the rest of the header comes first";
    // The 2 remaining header bytes plus 6 bytes of a make 8 written.
    net_frames_written(s, 2 + 6);
    std::vector<uint8_t> wire = {17, 0, 0, 0};
    wire.insert(wire.end(), a.begin(), a.begin() + 6);
    std::vector<uint8_t> rest = drain(s, 3);
    wire.insert(wire.end(), rest.begin(), rest.end());
    // b and c share the second frame: 5 + 9 = 14.
    EXPECT_EQ(frame_lengths(wire), (std::vector<uint32_t>{17, 14}));
    std::vector<uint8_t> expected = {17, 0, 0, 0};
    expected.insert(expected.end(), a.begin(), a.end());
    expected.insert(expected.end(), {14, 0, 0, 0});
    expected.insert(expected.end(), b.begin(), b.end());
    expected.insert(expected.end(), c.begin(), c.end());
    EXPECT_EQ(wire, expected);
    EXPECT_TRUE(net_frames_sent(s));
    EXPECT_EQ(net_frames_next(s, pieces), 0);
}

TEST(NetFrameSender, FramesStayWithinTheLimitWithoutSplittingASend) {
    struct Case {
        std::vector<size_t> sends;
        std::vector<uint32_t> frames;
    };
    // Three sends of 400 KiB give frames of 800 and 400 KiB, because the third send would pass
    // NET_FRAME_MAX and so starts a new frame whole. In the case {max - 1, 1, 1}, the first two
    // sends total exactly max, so a frame may reach the limit.
    const size_t third = 400 * 1024, max = NET_FRAME_MAX;
    const Case cases[] = {
        {{third, third, third}, {uint32_t(2 * third), uint32_t(third)}},
        {{max, 1}, {uint32_t(max), 1}},
        {{1, max, 1}, {1, uint32_t(max), 1}},
        {{max - 1, 1, 1}, {uint32_t(max), 1}},
    };
    for (const Case& c : cases) {
        NetFrameSender s;
        for (size_t n : c.sends) {
            std::vector<uint8_t> data(n, 1);
            ASSERT_EQ(net_frames_queue(s, data.data(), n), NetQueueResult::queued);
        }
        EXPECT_EQ(frame_lengths(drain(s)), c.frames);
    }
}

TEST(NetFrameSender, TheRestOfAFrameWrittenStraightIsQueuedAsItsFrame) {
    const auto a = bytes(20, 4), b = bytes(3, 5);
    std::vector<uint8_t> whole = {20, 0, 0, 0};
    whole.insert(whole.end(), a.begin(), a.end());
    // written counts bytes of the 24-byte frame (4 header and 20 payload) already on the wire. The
    // values 1 and 4 fall inside and at the end of the header.
    for (size_t written : {size_t(0), size_t(1), size_t(4), size_t(9), size_t(24)}) {
        SCOPED_TRACE(written);
        NetFrameSender s;
        net_frames_queue_rest(s, a.data(), a.size(), written);
        // Nothing is left to send only when the whole frame was written straight.
        EXPECT_EQ(net_frames_sent(s), written == 24);
        // A send queued now waits for the next frame.
        ASSERT_EQ(net_frames_queue(s, b.data(), b.size()), NetQueueResult::queued);
        // The wire begins with the bytes written straight, so drain must supply exactly the rest
        // of that frame and then b's own frame.
        std::vector<uint8_t> wire(whole.begin(), whole.begin() + std::ptrdiff_t(written));
        std::vector<uint8_t> rest = drain(s, 5);
        wire.insert(wire.end(), rest.begin(), rest.end());
        std::vector<uint8_t> expected = whole;
        expected.insert(expected.end(), {3, 0, 0, 0});
        expected.insert(expected.end(), b.begin(), b.end());
        EXPECT_EQ(wire, expected);
    }
}

TEST(NetFrameSender, RefusesALongSendAndStopsAtTheQueueBound) {
    NetFrameSender s;
    std::vector<uint8_t> data(NET_FRAME_MAX + 1, 2);
    EXPECT_EQ(net_frames_queue(s, data.data(), data.size()), NetQueueResult::too_long);
    EXPECT_EQ(net_frames_queued(s), 0u);
    size_t queued = 0;
    // Full-size sends go in while another whole one still fits below NET_SEND_QUEUE_MAX. room is
    // then whatever is left below the bound.
    while (queued + NET_FRAME_MAX <= NET_SEND_QUEUE_MAX) {
        ASSERT_EQ(net_frames_queue(s, data.data(), NET_FRAME_MAX), NetQueueResult::queued);
        queued += NET_FRAME_MAX;
    }
    size_t room = NET_SEND_QUEUE_MAX - queued;
    ASSERT_EQ(net_frames_queue(s, data.data(), room), NetQueueResult::queued);
    // With the queue exactly at its bound, even one more byte is refused.
    EXPECT_EQ(net_frames_queue(s, data.data(), 1), NetQueueResult::queue_full);
    EXPECT_EQ(net_frames_queued(s), NET_SEND_QUEUE_MAX);
}

TEST(NetFrameReceiver, CountsCompleteFramesWhileReadsTakeAnyReceivedByte) {
    NetFrameReceiver r;
    // The wire holds three frames: "abc" (bytes 0–6), an empty frame (7–10) and "de" (11–16).
    const std::vector<uint8_t> wire = {3, 0, 0, 0, 'a', 'b', 'c', 0, 0, 0, 0, 2, 0, 0, 0, 'd', 'e'};
    // Expected count after each byte: header bytes and partial payloads never count.
    const int64_t counts[] = {0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 5};
    for (size_t i = 0; i < wire.size(); ++i) {
        ASSERT_TRUE(net_frames_receive(r, &wire[i], 1));
        EXPECT_EQ(net_frames_pending(r), counts[i]) << "after byte " << i;
        // The receiver is between frames only after byte 6, after the empty frame's header ends at
        // byte 10, and after byte 16.
        EXPECT_EQ(net_frames_mid_frame(r), i != 6 && i != 10 && i != 16) << "after byte " << i;
    }
    char out[5] = {};
    // Reads are all-or-nothing. Asking for 6 bytes is more than the 5 received, and a negative
    // size is refused.
    EXPECT_FALSE(net_frames_read(r, out, 6));
    EXPECT_FALSE(net_frames_read(r, out, -1));
    ASSERT_TRUE(net_frames_read(r, out, 5));
    EXPECT_EQ(std::string(out, 5), "abcde");

    // A read into a frame still arriving takes the count below zero until it completes.
    const uint8_t part[] = {4, 0, 0, 0, 'w', 'x', 'y'};
    ASSERT_TRUE(net_frames_receive(r, part, sizeof part));
    // This reads 2 of the 3 bytes of an unfinished 4-byte frame. That gives 0 complete bytes minus
    // 2 read, so -2; the 'z' that completes the frame brings it to 4 - 2 = 2.
    ASSERT_TRUE(net_frames_read(r, out, 2));
    EXPECT_EQ(net_frames_pending(r), -2);
    const uint8_t last = 'z';
    ASSERT_TRUE(net_frames_receive(r, &last, 1));
    EXPECT_EQ(net_frames_pending(r), 2);
}

TEST(NetFrameReceiver, AnOverLongLengthIsAnErrorWithoutItsMemory) {
    NetFrameReceiver r;
    uint32_t length = NET_FRAME_MAX + 1;
    // The stream is a whole one-byte frame, then a header declaring NET_FRAME_MAX + 1 bytes.
    const uint8_t wire[] = {1,
                            0,
                            0,
                            0,
                            'k',
                            uint8_t(length),
                            uint8_t(length >> 8),
                            uint8_t(length >> 16),
                            uint8_t(length >> 24),
                            'x'};
    EXPECT_FALSE(net_frames_receive(r, wire, sizeof wire));
    EXPECT_TRUE(r.error);
    // The buffer was never grown to the declared length.
    EXPECT_LT(r.bytes.capacity(), size_t(NET_FRAME_MAX));
    char c;
    // After the error, even the complete 'k' frame cannot be read, and later bytes are refused.
    EXPECT_FALSE(net_frames_read(r, &c, 1));
    EXPECT_FALSE(net_frames_receive(r, wire, 4));
}

TEST(NetFrames, AnyStreamOfSendsArrivesWholeHoweverTheBytesAreCut) {
    // The fixed seed makes every run repeat the same sizes and cuts.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        NetFrameSender s;
        NetFrameReceiver r;
        std::vector<uint8_t> sent, got, wire;
        for (int i = 0; i < 50; ++i) {
            std::vector<uint8_t> data = bytes(1 + random() % 30000, uint8_t(i));
            ASSERT_EQ(net_frames_queue(s, data.data(), data.size()), NetQueueResult::queued);
            sent.insert(sent.end(), data.begin(), data.end());
            // About one send in three drains the sender mid-stream with short writes, so frames
            // begin while sends are still arriving.
            if (random() % 3 == 0) {
                std::vector<uint8_t> w = drain(s, 1 + random() % 5000);
                wire.insert(wire.end(), w.begin(), w.end());
            }
        }
        std::vector<uint8_t> w = drain(s, 1 + random() % 70000);
        wire.insert(wire.end(), w.begin(), w.end());
        for (size_t at = 0; at < wire.size();) {
            size_t n = std::min(wire.size() - at, size_t(1 + random() % 9000));
            ASSERT_TRUE(net_frames_receive(r, wire.data() + at, n));
            at += n;
            // want may exceed what is buffered. Such a read fails and takes nothing, so those
            // bytes stay for a later read.
            int want = int(random() % 20000);
            std::vector<uint8_t> out(static_cast<size_t>(want));
            if (net_frames_read(r, out.data(), want)) got.insert(got.end(), out.begin(), out.end());
        }
        // Whatever is still buffered is read in one go. The concatenation of all reads must then
        // equal the concatenation of all sends.
        std::vector<uint8_t> rest(net_frames_buffered(r));
        ASSERT_TRUE(net_frames_read(r, rest.data(), int(rest.size())));
        got.insert(got.end(), rest.begin(), rest.end());
        ASSERT_EQ(got, sent) << "round " << round;
        EXPECT_EQ(net_frames_pending(r), 0);
        EXPECT_FALSE(net_frames_mid_frame(r));
    }
}

}  // namespace
