#include "battle/battle_steps.h"

void step_items() {}
