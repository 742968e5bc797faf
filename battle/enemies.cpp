#include "battle/battle_steps.h"

void activate_enemies() {}
void enemies_into_gravity_terms() {}
void step_enemies() {}
