// The sub-steps of the battle step that belong to the weapons, enemies, items and
// stage effects. step_battle calls each at its place; nothing else calls them.
#pragma once

#include "battle/records.h"

// Gravity is turned over while stage 3's gravity sign (particle 0's dir) is -1.
inline bool gravity_reversed() { return g_stage == 3 && g_particles[0].dir == -1; }

void activate_enemies();            // 2: enemies whose spawn step is now enter
void weapon_ownership_pass();       // 9
void spawn_weapons();               // 10: every 300 steps
void weapons_into_gravity_terms();  // 11
void step_weapon_slots();           // 12: pick-up, flight, end of flight, walls, hits, explosions
void steal_weapons();               // 13
void empty_hands();                 // 14
void enemies_into_gravity_terms();  // 16
void step_enemies();                // 17
void step_items();                  // 18
void step_stage_effect();           // 20
