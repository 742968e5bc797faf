// The battle scene: one battle step a frame (two in the fast types), the picture, Esc.
#include "battle/step.h"
#include "shell/scenes.h"

void battle_scene() {
    step_battle();
    const bool fast = g_battle_type == BATTLE_FAST || g_battle_type == BATTLE_FAST_NO_WEAPONS;
    // Not a test of g_scene: a battle ended by the time limit still runs its second step.
    if (fast && count_out_players() < 3) step_battle();
    draw_battle();
    quit_on_esc();
}
