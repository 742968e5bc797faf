// Wrapping across the screen sides: what leaves on one side comes in on the other.
// Players, items and petals turn at 654 / -14; weapons and enemies, whose pictures
// are drawn larger, at 656 / -16.
#pragma once

#include <cstdint>

inline void wrap_x_narrow(int32_t& x) {
    if (x > 654) x -= 668;
    if (x < -14) x += 668;
}

inline void wrap_x_wide(int32_t& x) {
    if (x > 656) x -= 672;
    if (x < -16) x += 672;
}
