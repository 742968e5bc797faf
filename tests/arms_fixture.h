// A small battle on an empty map for the weapon, enemy and item rules: four joined
// players spread along the bottom, no enemies entered, every weapon slot free.
#pragma once

#include <gtest/gtest.h>

#include "battle/records.h"

inline void arms_reset_battle() {
    reset_game_state();
    g_stage = 0;
    g_battle_type = BATTLE_NORMAL;
    g_frame = 1;
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        Player& pl = g_players[p];
        pl.x = 40 + 160 * p;
        pl.y = 400;
        pl.lives = 3;
        pl.in_play = 1;
        pl.invincible = 0;
        pl.invincible_until = 0;
        pl.held_weapon = NO_WEAPON;
        pl.swap_until = -16;
        pl.facing = 1;
    }
    for (Weapon& w : g_weapons) {
        w.owner = WEAPON_OWNER_FREE;
        w.boom_frame = -16;
    }
    for (Enemy& e : g_enemies) {
        e.size = 30;
        e.spawn_frame = 100000;
        e.x = 320;
        e.y = -1000;
    }
    for (Item& it : g_items) it.hidden = 1;
}

inline Weapon& arms_flying(int slot, int kind, int owner, int x, int y, uint8_t dir = 1) {
    Weapon& w = g_weapons[slot];
    w.exists = 1;
    w.fired = 1;
    w.kind = kind;
    w.owner = owner;
    w.x = x;
    w.y = y;
    w.dir = dir;
    return w;
}

inline Enemy& arms_present_enemy(int i, int x, int y, int points = 600) {
    Enemy& e = g_enemies[i];
    e.active = 1;
    e.dead = 0;
    e.x = x;
    e.y = y;
    e.points = points;
    return e;
}

// Every player out of the way: no targets, no victims, no pick-ups.
inline void arms_players_leave() {
    for (Player& pl : g_players) {
        pl.in_play = 0;
        pl.lives = -1;
    }
}

// A solid floor under the whole of row 14, wrap columns included.
inline void arms_floor() {
    for (int c = 0; c < MAP_ROW_CELLS; ++c) g_tile_map[14][c] = TILE_BLOCK;
}

// The generator state after n draws from the given state.
inline uint32_t arms_state_after_draws(uint32_t state, int n) {
    for (int i = 0; i < n; ++i) state = state * 214013u + 2531011u;
    return state;
}
