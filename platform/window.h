// What the system operations need of the window: opening and closing it with its
// renderer and back buffer, switching full screen, and the kit's log file.
#pragma once

// Opens the window (full screen on the desktop unless windowed), its renderer and the
// back buffer, and shows it. Full screen that cannot be had falls back to a window.
bool plat_window_open(bool windowed);
void plat_window_close();
void plat_window_set_fullscreen(bool full);

// Log.txt in the working directory: emptied at every start, then a line per call.
void plat_log_restart();
void plat_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
