// What the drawing benchmarks share: the headless screen on the software renderer, the
// run directory's pictures (or stand-ins), and the busy battle.
#pragma once

// Opens the screen once for every benchmark; false when there is none.
bool screen_ready();
// Loads the run directory's pictures, or stand-ins of the same sizes when they are not
// there, once; returns which, as the benchmark's label.
const char* load_pictures();
// Four players, 20 weapons lying, carried and flying, five explosions, 20 enemies, five
// items and stage 2's 150 petals, with the remaining time shown.
void busy_battle();
