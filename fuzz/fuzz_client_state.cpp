// Any bytes from the host, cut into any pieces: the client's intake takes only whole state
// messages (and start greetings at their boundaries), its input touches only a record of
// slot 0-3, and the picture is drawn from whatever arrived.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "battle/records.h"
#include "fuzz/fuzz_bytes.h"
#include "net/client_exchange.h"
#include "shell/counters.h"
#include "shell/scenes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Header: two piece sizes, the counted bytes of alternate frames, and the input.
    if (size < 5 || size > (1u << 20)) return 0;
    reset_game_state();
    reset_client_exchange();
    const int pieces[2] = {1 + (data[0] | data[1] << 8), 1 + (data[2] | data[3] << 8) % 40000};
    const uint8_t input = data[4];
    FuzzBytes source{data + 5, static_cast<int>(size - 5), 0};
    for (int k = 0; source.pos < source.size; ++k) {
        int counted = pieces[k % 2];
        if (counted > source.size - source.pos) counted = source.size - source.pos;
        const int before = source.pos;
        client_take_states(fuzz_read_bytes, &source, counted);
        if (source.pos - before != counted) std::abort();  // every counted byte is taken
        if (g_client.intake.fill < 0 || g_client.intake.fill >= NET_STATE_BYTES) std::abort();

        g_key_frames[KEY_RIGHT] = input & 1;
        g_key_frames[KEY_LEFT] = (input >> 1) & 1;
        g_pad_frames[0][PAD_BUTTON2] = (input >> (2 + k % 4)) & 1;
        Player before_input[PLAYER_COUNT];
        std::memcpy(before_input, g_players, sizeof g_players);
        client_apply_input(g_client.remote);
        for (int p = 0; p < PLAYER_COUNT; ++p) {
            if (p == g_client.remote) continue;
            if (std::memcmp(&before_input[p], &g_players[p], sizeof(Player)) != 0) std::abort();
        }
        draw_battle();  // without a window the kit draws nothing; the checks still run
    }
    return 0;
}
