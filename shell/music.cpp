#include "shell/music.h"

void update_music(int loop_ms) { (void)loop_ms; }
