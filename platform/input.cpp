// Placeholder input layer.
#include "platform/kit.h"
#include "platform/kit_test.h"

int input_get_key_states(char* keys) {
    for (int i = 0; i < 256; ++i) keys[i] = 0;
    return 0;
}
int input_key_down(int) { return 0; }
int input_pad_state(int) { return 0; }
int input_pad_count() { return 0; }
int input_pad_vibrate(int, int, int) { return 0; }
int input_number_prompt(int, int, int, int, int) { return -1; }
void kit_test_use_injected_input(bool) {}
void kit_test_set_key(int, bool) {}
void kit_test_set_pad(int, int) {}
void kit_test_clear_input() {}
