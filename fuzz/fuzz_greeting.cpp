// Any bytes from a peer, counted in any pieces: a greeting ends at the first zero and not
// one byte later, at most its first 256 bytes are kept, and a greeting without a zero
// within the bound fails exactly at the bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_bytes.h"
#include "net/greeting_intake.h"

namespace {

// The intake with a guard behind it: a write past the kept bytes shows.
struct Guarded {
    GreetingIntake intake;
    uint8_t guard[64];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Header: two piece sizes; then the stream. A third header byte repeats the stream's
    // bytes after it so that short inputs can reach the bound.
    if (size < 3 || size > (1u << 20)) return 0;
    const int pieces[2] = {1 + data[0] % 64 * (1 + data[2]), 1 + data[1] * 37};
    static uint8_t stream[NET_GREETING_MAX + 512];
    const size_t body = size - 3;
    int length = 0;
    if (body > 0) {
        const int repeats = (data[2] & 0x80) ? 1 + (data[2] & 0x7F) * 8 : 1;
        for (int r = 0; r < repeats && length < int(sizeof stream); ++r) {
            for (size_t i = 0; i < body && length < int(sizeof stream); ++i)
                stream[length++] = data[3 + i];
        }
    }
    const void* zero = std::memchr(stream, 0, size_t(length));
    const int zero_at = zero ? int(static_cast<const uint8_t*>(zero) - stream) : -1;

    static Guarded g;
    std::memset(g.guard, 0xA5, sizeof g.guard);
    greeting_intake_reset(g.intake);
    FuzzBytes source{stream, length, 0};
    int result = GREETING_MORE;
    for (int k = 0; result == GREETING_MORE && source.pos < source.size; ++k) {
        int counted = pieces[k % 2];
        if (counted > source.size - source.pos) counted = source.size - source.pos;
        const int before = source.pos;
        const int asked = counted;
        result = greeting_intake_next(g.intake, fuzz_read_bytes, &source, counted);
        if (source.pos - before != asked - counted) std::abort();  // counted what it took
        if (counted != 0 && result == GREETING_MORE) std::abort();
    }
    // A whole or over-long greeting takes nothing more.
    int more = 100;
    const int pos = source.pos;
    if (result != GREETING_MORE) greeting_intake_next(g.intake, fuzz_read_bytes, &source, more);
    if (source.pos != pos) std::abort();

    for (uint8_t b : g.guard) {
        if (b != 0xA5) std::abort();
    }
    if (zero_at >= 0 && zero_at < NET_GREETING_MAX) {
        // Ends at the first zero; the rest stays unread.
        if (result != GREETING_WHOLE || g.intake.length != zero_at + 1 || pos != zero_at + 1)
            std::abort();
    } else if (length >= NET_GREETING_MAX) {
        if (result != GREETING_TOO_LONG || g.intake.length != NET_GREETING_MAX ||
            pos != NET_GREETING_MAX) {
            std::abort();
        }
    } else if (result != GREETING_MORE || pos != length) {
        std::abort();
    }
    const int kept = greeting_kept_bytes(g.intake);
    if (kept > NET_GREETING_KEPT || std::memcmp(g.intake.text, stream, size_t(kept)) != 0)
        std::abort();
    return 0;
}
