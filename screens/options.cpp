#include "shell/scenes.h"

// Placeholder until the screen is built: Esc still quits.
void options_scene() { quit_on_esc(); }
