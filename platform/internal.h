// What the parts of the platform layer share with each other (never the game).
#pragma once

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

// The renderer and the 640 x 480 back buffer it draws into; null before sys_init.
SDL_Renderer* plat_renderer();
SDL_Texture* plat_back_buffer();
SDL_Window* plat_window();

// Called by sys_init after the window exists; each may fail quietly (no sound device).
void snd_startup();
void text_startup();
// Called by sys_end before the window goes: free every handle of the area.
void gfx_shutdown();
void text_shutdown();
void snd_shutdown();
void net_shutdown();
// Called by sys_pump_messages and every network call: moves network bytes along.
void net_poll();

// Converts a CP932 string to UTF-8 into out (always zero-terminated). Invalid bytes
// become U+FFFD. Returns the length written.
int plat_cp932_to_utf8(const char* in, char* out, int out_size);
