// A small battle fixture shared by the battle tests: a clean game state on an empty map
// with no enemies in the way, and helpers to lay out cells and count random draws.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "battle/records.h"
#include "shell/counters.h"
#include "shell/random.h"

inline void battle_clear_map() {
    std::memset(g_tile_map, 0, sizeof g_tile_map);
}

// Sets the visible cell in screen column c (0-19) and row r.
inline void battle_set_cell(int c, int r, int32_t value) {
    g_tile_map[r][c + 1] = value;
}

// A whole row of visible cells.
inline void battle_set_row(int r, int32_t value) {
    for (int c = 0; c < MAP_COLUMNS; ++c) battle_set_cell(c, r, value);
}

// How many draws of the game's generator lead from state `from` to state `to`, or -1.
inline int battle_count_draws(uint32_t from, uint32_t to, int limit = 1000000) {
    uint32_t s = from;
    for (int n = 0; n <= limit; ++n) {
        if (s == to) return n;
        s = s * 214013u + 2531011u;
    }
    return -1;
}

class BattleFixture : public ::testing::Test {
   protected:
    void SetUp() override {
        reset_game_state();
        battle_clear_map();
        std::memset(g_key_frames, 0, sizeof g_key_frames);
        std::memset(g_pad_frames, 0, sizeof g_pad_frames);
        std::memset(g_enemies, 0, sizeof g_enemies);
        std::memset(g_weapons, 0, sizeof g_weapons);
        for (Weapon& w : g_weapons) w.owner = WEAPON_OWNER_FREE;
        game_set_rand_state(12345);
        g_frame = 1;  // not a multiple of 5, 300 or 750 unless a test says so
    }

    // Puts a present enemy of size 30 at (x, y) in slot i.
    static void place_enemy(int i, int32_t x, int32_t y) {
        Enemy& e = g_enemies[i];
        e.x = x;
        e.y = y;
        e.size = 30;
        e.active = 1;
        e.dead = 0;
    }

    // A joined player in slot p at (x, y), standing still, no weapon.
    static void place_player(int p, int32_t x, int32_t y, int32_t lives = 3) {
        Player& pl = g_players[p];
        pl.x = x;
        pl.y = y;
        pl.lives = lives;
        pl.in_play = 1;
        pl.vx = 0;
        pl.vy = 0;
        pl.dx = 0;
        pl.dy = 0;
        pl.invincible = 0;
        pl.invincible_until = 0;
        pl.held_weapon = NO_WEAPON;
        pl.airborne = 0;
    }
};
