// The menu tune and the battle tunes: one tune at a time, decoded whole, looping.
#pragma once

#include <cstdint>

// Once a frame, before the scene: loads and starts the scene's tune when none is loaded.
// handle and state are always g_music_handle and g_music_state.
void update_music(int32_t& handle, int32_t& state, int32_t loop_ms);

// Stops and frees the current tune; the next update in a scene with a tune loads afresh.
void stop_and_free_music();
