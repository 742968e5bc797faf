// Placeholder drawing layer.
#include "platform/internal.h"
#include "platform/kit.h"

void gfx_shutdown() {}
int gfx_load_image(const char*, int) { return -1; }
int gfx_load_image_cells(const char*, int, int, int, int, int, int*, int) { return -1; }
int gfx_delete_image(int) { return -1; }
int gfx_draw_image_rotated(int, int, double, double, int, int, int) { return -1; }
int gfx_draw_image_rotated_pivot(int, int, int, int, double, double, int, int, int) { return -1; }
int gfx_draw_quad_image(int, int, int, int, int, int, int, int, int, int) { return -1; }
int gfx_draw_rect(int, int, int, int, unsigned, int) { return 0; }
int gfx_set_blend_mode(int, int) { return 0; }
int gfx_set_tint(int, int, int) { return 0; }
unsigned gfx_make_color(int r, int g, int b) {
    return 0xFF000000u | (unsigned(r & 255) << 16) | (unsigned(g & 255) << 8) | unsigned(b & 255);
}
