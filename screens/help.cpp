#include "shell/scenes.h"

// Placeholder until the screen is built: Esc still quits.
void rules_help_scene() { quit_on_esc(); }
void gimmick_help_scene() { quit_on_esc(); }
void ranking_scene() { quit_on_esc(); }
