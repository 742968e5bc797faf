// Any bytes from the client, cut into any pieces: the host's intake takes only whole
// replies, and whatever they hold, the remote player's record stays in the ranges the
// battle step handles and the steps after it run clean.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "battle/records.h"
#include "fuzz/fuzz_bytes.h"
#include "battle/step.h"
#include "net/exchange_intake.h"
#include "net/host_reply.h"

namespace {

constexpr int FUZZ_REMOTE = 1;

void set_up_battle() {
    reset_game_state();
    std::memset(g_tile_map, 0, sizeof g_tile_map);
    for (int c = 1; c <= MAP_COLUMNS; ++c) g_tile_map[10][c] = TILE_BLOCK;
    std::memset(g_weapons, 0, sizeof g_weapons);
    std::memset(g_enemies, 0, sizeof g_enemies);
    for (Weapon& w : g_weapons) w.owner = WEAPON_OWNER_FREE;
    for (int p = 0; p < 2; ++p) {
        Player& pl = g_players[p];
        pl.in_play = 1;
        pl.lives = 1000000;  // the battle never ends (its end waits 600 ms)
        pl.x = 200 + 100 * p;
        pl.y = 305;
        pl.held_weapon = NO_WEAPON;
        pl.invincible = 0;
    }
    g_players[FUZZ_REMOTE].remote = 1;
    for (int i = 2; i < 5; ++i) {
        Weapon& w = g_weapons[i];
        w.exists = 1;
        w.owner = FUZZ_REMOTE;
        w.kind = i;
        w.x = g_players[FUZZ_REMOTE].x;
        w.y = g_players[FUZZ_REMOTE].y;
    }
    g_players[FUZZ_REMOTE].held_weapon = 2;
    g_frame = 1;
    host_forget_sent();
    host_remember_sent(FUZZ_REMOTE);
    g_players[FUZZ_REMOTE].vx = 0.5;
    host_remember_sent(FUZZ_REMOTE);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Header: two piece sizes and whether the replies keep a sent record's fixed fields
    // (so that they are taken and their input fields and weapon tables reach the host).
    if (size < 5 || size > (1u << 20)) return 0;
    set_up_battle();
    static ReplyIntake intake;
    intake.fill = 0;
    const int pieces[2] = {1 + (data[0] | data[1] << 8) % 4000, 1 + (data[2] | data[3] << 8)};
    const bool matching = (data[4] & 1) != 0;
    FuzzBytes source{data + 5, static_cast<int>(size - 5), 0};
    for (int k = 0; source.pos < source.size; ++k) {
        int counted = pieces[k % 2];
        if (counted > source.size - source.pos) counted = source.size - source.pos;
        while (reply_intake_next(intake, fuzz_read_bytes, &source, counted) == INTAKE_REPLY) {
            if (matching) {
                Player theirs;
                std::memcpy(&theirs, intake.bytes, sizeof theirs);
                Player sent = g_host_sent.records[(k + data[4] / 2) % 2].player;
                sent.vx = theirs.vx;
                sent.vy = theirs.vy;
                sent.facing = theirs.facing;
                sent.airborne = theirs.airborne;
                sent.held_weapon = theirs.held_weapon;
                std::memcpy(intake.bytes, &sent, sizeof sent);
            }
            host_apply_reply(FUZZ_REMOTE, intake.bytes);
        }
        if (counted != 0 || intake.fill < 0 || intake.fill >= NET_REPLY_BYTES) std::abort();
        const Player& p = g_players[FUZZ_REMOTE];
        if (!std::isfinite(p.vx) || !std::isfinite(p.vy) || p.facing > 1 || p.airborne > 1) {
            std::abort();
        }
        if (p.held_weapon < 0 || p.held_weapon > NO_WEAPON) std::abort();
        if (p.x != 300 && k == 0) std::abort();  // the reply never moves the player itself
        step_battle();
    }
    return 0;
}
