#include "shell/scenes.h"

void draw_battle() {}
