// The drawing jobs the screens and the battle picture share.
#include "screens/screen_drawing.h"

#include "battle/records.h"
#include "platform/kit.h"
#include "shell/assets.h"

void draw_centred(int handle, int x, int y, double scale, double angle) {
    gfx_draw_image_rotated(x, y, scale, angle, handle, 1, 0);
}

void draw_title_background(int grey) {
    gfx_set_tint(grey, grey, grey);
    draw_centred(g_title_background, 320, 240);
    // Resets the tint so later drawing is untinted.
    gfx_set_tint(255, 255, 255);
}

void draw_panel(int alpha) {
    gfx_set_blend_mode(GFX_BLEND_ALPHA, alpha);
    gfx_draw_quad_image(20, 20, 620, 20, 620, 460, 20, 460, g_panel_image, 1);
    gfx_set_blend_mode(GFX_BLEND_NONE, 0);
}

void draw_dimmed_page() {
    draw_title_background(SCREEN_DIM_GREY);
    draw_panel(SCREEN_PANEL_ALPHA);
}

// g_frame 13 gives 13 / 6 = 2; g_frame 24 gives 4 % 4 = 0, so each phase lasts six frames and the
// cycle 24.
int walk_phase() {
    return (g_frame / SCREEN_WALK_PHASE_FRAMES) % SCREEN_WALK_PHASES;
}

int walk_frame(int facing) {
    // Facing right in phase 2 gives 2 + 4 = 6, the right-facing cells being 4-7 of the sheet.
    return walk_phase() + SCREEN_WALK_PHASES * facing;
}
