// Placeholder sound layer: silent.
#include "platform/internal.h"
#include "platform/kit.h"

void snd_startup() {}
void snd_shutdown() {}
int snd_load(const char*, int, int) { return -1; }
int snd_play(int, int, int) { return -1; }
int snd_set_loop_start_ms(int, int) { return -1; }
int snd_stop(int) { return -1; }
int snd_delete(int, int) { return -1; }
