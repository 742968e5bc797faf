// The game kit: the only way the game reaches the window, drawing, text, sound,
// input, the network and its maths helpers. Plain functions over integer handles.
//
// Handles: -1 is failure, 0 names nothing; every operation given -1, 0 or a freed
// handle does nothing and returns -1. Strings passed in are CP932 (Shift-JIS);
// the kit converts them at its edges.
#pragma once

#include <cstdint>
#include <cstdio>

// ---- system ----------------------------------------------------------------
int ChangeWindowMode(int windowed);            // before sys_init; 1 = window, 0 = full screen
int sys_init();                                // 0 on success
int sys_set_window_title(const char* title);   // 0 on success
int sys_set_window_resizable(int resizable, int scale_picture);  // 0 on success
int sys_pump_messages();                       // 0, or -1 once the window was closed
int sys_wait_ms(int ms);                       // waits, keeps processing messages
int sys_end();                                 // shuts the kit down, frees every handle
// A line in the kit's log file, Log.txt (printf-style; never a secret).
void sys_log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Message boxes (usable before sys_init). Return the button pressed:
// 6 yes, 7 no, 1 ok; 0 when the box could not be shown.
constexpr int MSGBOX_YES = 6;
constexpr int MSGBOX_NO = 7;
constexpr int MSGBOX_OK = 1;
int sys_message_box_yes_no(const char* text, const char* caption);  // question icon
int sys_message_box_ok(const char* text, const char* caption);      // warning icon

// ---- screen and images -------------------------------------------------------
constexpr int GFX_SCREEN_W = 640;
constexpr int GFX_SCREEN_H = 480;
constexpr int GFX_BACK_BUFFER = -2;

int gfx_set_draw_target(int target);  // GFX_BACK_BUFFER; 0 on success
int gfx_clear_screen();               // black; 0 on success
int gfx_present();                    // shows the back buffer, paced to 60 a second; 0 or -1

int gfx_load_image(const char* path, int kind);
// Cuts `total` cells of cell_w x cell_h, `across` per row, `down` rows, left to right,
// row by row, into out[0..total-1]. Returns 0 or -1.
int gfx_load_image_cells(const char* path, int total, int across, int down, int cell_w, int cell_h,
                         int* out, int kind);
int gfx_delete_image(int handle);

int gfx_draw_image_rotated(int x, int y, double scale, double angle, int handle, int trans,
                           int turn);
int gfx_draw_image_rotated_pivot(int x, int y, int pivot_x, int pivot_y, double scale,
                                 double angle, int handle, int trans, int turn);
int gfx_draw_quad_image(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, int handle,
                        int trans);
int gfx_draw_rect(int x1, int y1, int x2, int y2, unsigned color, int fill);

constexpr int GFX_BLEND_NONE = 0;
constexpr int GFX_BLEND_ALPHA = 1;
constexpr int GFX_BLEND_ADD = 2;
int gfx_set_blend_mode(int mode, int param);
int gfx_set_tint(int red, int green, int blue);
unsigned gfx_make_color(int red, int green, int blue);

// ---- text --------------------------------------------------------------------
int text_set_font_name(const char* face, int charset);
int text_set_font_height(int height);
int text_draw_format(int x, int y, unsigned color, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int text_draw(int x, int y, const char* text, unsigned color, unsigned edge_color);

// ---- sound -------------------------------------------------------------------
constexpr int SND_PLAY_BACKGROUND = 1;
constexpr int SND_PLAY_LOOP = 3;
int snd_load(const char* path, int voices, int option);
int snd_play(int handle, int mode, int from_start);
int snd_set_loop_start_ms(int ms, int handle);
int snd_stop(int handle);
int snd_delete(int handle, int flag);

// ---- input -------------------------------------------------------------------
int input_get_key_states(char* keys256);  // one flag per DirectInput key code
int input_key_down(int code);             // 1 while down right now
int input_pad_state(int pad);             // pad 1-4; bit 0 down, 1 left, 2 right, 3 up, 4+ buttons
int input_pad_count();
int input_pad_vibrate(int pad, int power, int ms);  // pad 1-4, power 0-1000
// Modal number entry: digits typed at (x, y) over the screen as it was, Enter confirms,
// a number outside min..max is asked for again; with cancel set, Esc gives up. Returns the
// number, or min - 1 when the window was closed (or the entry given up).
int input_number_prompt(int x, int y, int max, int min, int cancel);

// ---- network (TCP over IPv4) ---------------------------------------------------
constexpr int NET_WAIT_EVENTS_MAX_MS = 50;
int net_listen_start(int port);
// A connection accepted since the last call, the newest first, or -1. Handles are never
// reused and grow in the order connections were accepted: the lower of two came first.
int net_accept_new();
int net_listen_stop();
int net_get_peer_ip(int handle, uint8_t* ip4);
int net_connect(const uint8_t* ip4, int port);  // waits at most 2000 ms
int NetWorkSend(int handle, const void* data, int length);
int GetNetWorkDataLength(int handle);
int NetWorkRecv(int handle, void* buffer, int length);
int net_close(int handle);
// Closes a connection at once: nothing the peer may still send is waited for, and what is
// queued for it and not yet taken by the socket is thrown away. For connections the game
// lets go of without a word (a stray on the listening port, a session it gives up).
// 0, or -1 for an invalid handle.
int net_drop(int handle);
// Sleeps until a socket of the layer (the listening one or a connection) has something to
// do, or ms have passed (at most NET_WAIT_EVENTS_MAX_MS), and processes what it finds.
// The blocking waits call it between two sys_pump_messages so that they do not spin.
int net_wait_events(int ms);
// Bytes of this connection's sends that the peer has not yet taken: those queued in the
// layer and those the system still holds unsent or unacknowledged; -1 for an invalid handle.
int net_send_backlog(int handle);
// 1 once nothing more can come over the connection (the peer closed or reset it, or it is
// in the error state), 0 while it is open, -1 for an invalid handle. Bytes already received
// can still be counted and read.
int net_connection_lost(int handle);

// ---- maths -------------------------------------------------------------------
struct KitMatrix {
    float m[4][4];
};
KitMatrix math_rotation_x_matrix(float angle);
KitMatrix math_rotation_y_matrix(float angle);
KitMatrix math_rotation_z_matrix(float angle);

// ---- files -------------------------------------------------------------------
// Opens a file for reading by its CP932 path (converted to the file system's UTF-8).
// Returns nullptr when it cannot be opened; the caller closes it with fclose.
std::FILE* sys_file_open_read(const char* path);
