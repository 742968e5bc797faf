// The battle picture: draw_battle (declared with the scenes) draws every layer of one
// frame from the game tables; draw_tile_map draws the stage's cells for it.
#pragma once

#include "shell/scenes.h"

// Draws the 20 x 15 visible cells of g_tile_map in the tint in force; leaves blend none.
void draw_tile_map();
