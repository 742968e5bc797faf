// The intake of one greeting: the bytes of a zero-terminated text taken from whatever a
// connection has counted, up to and including its zero and not one byte further, so that
// the next message on the stream starts where it should. Pure byte handling: tests and
// fuzzers feed it from memory.
#pragma once

#include <cstdint>

#include "net/exchange_intake.h"

// The first bytes of a greeting are kept (the drawn text is at most this long).
constexpr int NET_GREETING_KEPT = 256;
// A greeting that has not ended by then is no greeting: its connection has failed.
constexpr int NET_GREETING_MAX = 64 * 1024;

constexpr int GREETING_MORE = 0;      // every byte allowed is taken, the zero has not come
constexpr int GREETING_WHOLE = 1;     // the greeting ended at its zero
constexpr int GREETING_TOO_LONG = 2;  // NET_GREETING_MAX bytes without a zero

struct GreetingIntake {
    int32_t result;                // GREETING_MORE until the greeting has ended either way
    int32_t length;                // bytes taken, the zero included once whole
    char text[NET_GREETING_KEPT];  // the first bytes taken
};

inline void greeting_intake_reset(GreetingIntake& intake) {
    intake.result = GREETING_MORE;
    intake.length = 0;
}

// Takes bytes one at a time from the source, at most `available` (lowered by what they
// take), until the zero or the bound. A whole or over-long greeting stays as it is:
// further calls take nothing.
int greeting_intake_next(GreetingIntake& intake, NetReadBytes read, void* source, int& available);

// The bytes of a whole greeting that were kept.
inline int greeting_kept_bytes(const GreetingIntake& intake) {
    return intake.length < NET_GREETING_KEPT ? intake.length : NET_GREETING_KEPT;
}
