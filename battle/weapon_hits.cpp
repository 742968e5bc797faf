#include "battle/battle_steps.h"

void steal_weapons() {}
void empty_hands() {}
