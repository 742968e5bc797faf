// The battle step: its 22 sub-steps in their fixed order, the players' sub-steps, the
// end checks, and the throw speeds that the item volley and the network client share.
#pragma once

#include <cstdint>

#include "battle/records.h"

// Advances the battle by one step. Called only by the battle scene.
void step_battle();

// The speeds a weapon of its kind starts its flight with, in gravity terms (negate vy
// while the gravity is reversed): only the non-zero entries are written. A kind outside
// 0-5 is left alone.
void apply_throw_speed(Weapon& weapon, uint8_t facing);

// The jump speed, in gravity terms.
constexpr double STEP_JUMP_SPEED = -7.0;

// A held direction as the players' input applies it: right first, then left, so that both
// together leave the speed as it was and the player facing left.
void steer_player(Player& player, bool right, bool left);

// Throws one carried weapon as the players' input does, reversed gravity included: it
// flies with the throw speed of its kind in the thrower's facing and empties his hand.
void throw_weapon(Player& player, Weapon& weapon);

// The start of a jump: the jump speed, in the air, the hand emptied.
void start_jump(Player& player);

// Player slots out of the battle (lives 0 or less), counted afresh.
int count_out_players();

// The end-of-battle sequence: stop and free the tune, wait, battle-over sound, finish.
void run_end_of_battle();

// The players' sub-steps and the end checks, in step order. step_battle calls each at
// its place; they are public so that the rules can be checked one by one.
void clear_displacements();         // 1
void players_into_gravity_terms();  // 3
void read_player_inputs();          // 4
void apply_friction();              // 6
void apply_gravity();               // 7
void move_players();                // 8: with enemy contact
void fall_wrap_extra_lives();       // 15
void normalise_lives_and_scores();  // 19
void end_invincibility();           // 21
// 22: knock-out, step counter, time limit. Returns how many times the end-of-battle
// sequence ran in it (0, 1 or 2).
int check_battle_end();
