/*
 * A linear congruential generator: each draw advances the 32-bit state, then returns its bits 16
 * to 30, so 0 to 32767.
 */
#include "shell/random.h"

namespace {
uint32_t s_state = 1;
}

void game_srand(uint32_t seed) { s_state = seed; }

int game_rand() {
    s_state = s_state * 214013u + 2531011u;
    return static_cast<int>((s_state >> 16) & 0x7FFF);
}

uint32_t game_rand_state() { return s_state; }
void game_set_rand_state(uint32_t state) { s_state = state; }
