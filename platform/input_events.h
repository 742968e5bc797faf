// What the system operations hand the input layer: start, stop and every SDL event.
#pragma once

union SDL_Event;

void plat_input_startup();
void plat_input_shutdown();
void plat_input_event(const SDL_Event& event);

// The DirectInput key code of an SDL scancode; 0 for a key DirectInput does not know.
int plat_key_code_of_scancode(int scancode);
