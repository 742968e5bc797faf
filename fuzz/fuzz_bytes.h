// The fuzz input as a source of the exchange's intake: reads take its bytes in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

struct FuzzBytes {
    const uint8_t* data;
    int size;
    int pos;
};

inline bool fuzz_read_bytes(void* source, void* out, int n) {
    FuzzBytes& b = *static_cast<FuzzBytes*>(source);
    if (n < 0 || n > b.size - b.pos) return false;
    std::memcpy(out, b.data + b.pos, static_cast<size_t>(n));
    b.pos += n;
    return true;
}
