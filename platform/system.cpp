// Placeholder system layer: no window yet.
#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

SDL_Renderer* plat_renderer() { return nullptr; }
SDL_Texture* plat_back_buffer() { return nullptr; }
SDL_Window* plat_window() { return nullptr; }

int ChangeWindowMode(int) { return 0; }
int sys_init() { return 0; }
int sys_set_window_title(const char*) { return 0; }
int sys_set_window_resizable(int, int) { return 0; }
int sys_pump_messages() { return 0; }
int sys_wait_ms(int) { return 0; }
int sys_end() { return 0; }
int sys_message_box_yes_no(const char*, const char*) { return 0; }
int sys_message_box_ok(const char*, const char*) { return 0; }
int gfx_set_draw_target(int) { return 0; }
int gfx_clear_screen() { return 0; }
int gfx_present() { return 0; }
void kit_test_script_message_box(int) {}
int kit_test_message_box_count() { return 0; }
const char* kit_test_last_message_box_text() { return ""; }
bool kit_test_read_back_buffer(uint32_t*) { return false; }
bool kit_test_save_back_buffer_png(const char*) { return false; }
