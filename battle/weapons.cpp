#include "battle/battle_steps.h"

void weapon_ownership_pass() {}
void spawn_weapons() {}
void weapons_into_gravity_terms() {}
void step_weapon_slots() {}
