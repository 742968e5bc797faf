// The weapon phase's shared rules: the homing weapon's choice of target, the hit
// tests at a flying weapon's centre, and the full explosion.
#pragma once

#include "battle/records.h"

// Turns a flying homing weapon toward the nearest present enemy or other live
// player; with no candidate its heading stays as it was.
void retarget_homing_weapon(int slot);

// Direct hits on enemies, then on players, at the weapon's centre. Run for every
// flying weapon after its flight, also when the flight just took it out of use.
void test_weapon_hits(int slot);

// A bomb or rocket's blast at the weapon's centre: kills enemies in reach and hurts
// every unprotected player in reach, its owner included.
void explode_weapon(int slot);

// The player who carries or threw the weapon, or nullptr when its owner is no player.
inline Player* weapon_owner(const Weapon& w) {
    return w.owner >= 0 && w.owner < PLAYER_COUNT ? &g_players[w.owner] : nullptr;
}
