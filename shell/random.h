// The game's single random generator. Every draw of the battle goes through it,
// so a battle is reproducible from the generator state.
#pragma once

#include <cstdint>

// Seeds the generator (the state becomes the seed).
void game_srand(uint32_t seed);
// One draw: 0 to 32767.
int game_rand();
// The raw 32-bit state, for tests and replays.
uint32_t game_rand_state();
void game_set_rand_state(uint32_t state);
