// Program entry, start-up and the frame loop with its scene switch.
#pragma once

// The whole program: start-up question, kit set-up, loading, the frame loop, shut-down.
// Returns the exit code, 0 on every path.
int run_game();

// The pieces of run_game, so tests can drive single passes.
// start_game runs start-up steps 1 to 10; false when a kit set-up step failed
// (the program then ends without shutting the kit down).
bool start_game();
// One pass of the frame loop, present last. False when the loop ends (window closed,
// a failed clear or present, or the quit scene ran; see game_quit_requested).
bool run_frame();
// The scene switch alone (step 5 of a pass).
void dispatch_scene();
// True once the quit scene has shut the kit down.
bool game_quit_requested();

// The call the quit scene closes the network connection with (net_close); tests watch it.
extern int (*g_quit_net_close)(int handle);
