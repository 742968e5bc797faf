// What the system operations hand the input layer: start, stop and every SDL event.
#pragma once

union SDL_Event;

void plat_input_startup();
void plat_input_shutdown();
void plat_input_event(const SDL_Event& event);

// The DirectInput key code of an SDL scancode; 0 for a key DirectInput does not know.
int plat_key_code_of_scancode(int scancode);

// Key presses in the order they came (DirectInput codes), kept only while recording, for
// the number entry; up to a few dozen are held, older ones are dropped when it is full.
void plat_input_record_typing(bool on);
// The oldest recorded key press, removed; 0 when there is none.
int plat_input_next_typed_key();
