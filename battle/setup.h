// Battle set-up: the starting state of players, weapons, enemies, items and stage
// particles for one battle on g_stage, with its random draws in their fixed order.
#pragma once

// How many positions an enemy's placement draws before it gives up. A stage with no
// free place for a 30 x 30 body then gets that enemy as a dead one that never enters.
constexpr int SETUP_ENEMY_PLACEMENT_TRIES = 10000;

// Resets the step counter, players and weapon slots, the respawn height, then the
// enemies, items and stage particles. Runs after load_stage_file, before the first step.
void init_battle();

// Each rewrites its whole table; only init_battle calls them (and tests).
void spawn_enemies();
void init_items();
void init_stage_particles();
