#include "shell/scenes.h"

// Placeholder until the screen is built: Esc still quits.
void title_scene() { quit_on_esc(); }
