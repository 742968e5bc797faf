// What the parts of the platform layer share with each other (never the game).
#pragma once

#include <cstdint>
#include <vector>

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

// Opens a file for reading by its UTF-8 path when it is a regular file: a descriptor, or
// -1 when it is missing or is a folder, a named pipe or a device (found out without
// waiting on it).
int plat_open_regular_file(const char* utf8_path);
// Reads a whole regular file, as plat_open_regular_file opens it. False when it cannot be
// opened so or is larger than max_bytes (checked before anything is read).
bool plat_read_regular_file(const char* utf8_path, uint64_t max_bytes, std::vector<uint8_t>* out);
