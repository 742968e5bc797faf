// The title screen: the intro flash once per run, then the title picture with
// player 1's character walking across it.
#include <cstring>

#include "battle/records.h"
#include "platform/kit.h"
#include "screens/menu_input.h"
#include "screens/screen_drawing.h"
#include "shell/assets.h"
#include "shell/scenes.h"

namespace {

constexpr int TITLE_FLASH_FRAMES = 100;
constexpr int TITLE_FLASH_HALF = 50;
constexpr int TITLE_ANIMATION_FRAMES = 96;
constexpr int TITLE_LOGO_SHOWN_FRAMES = 48;
constexpr int TITLE_WALKER_START_X = -32;
constexpr int TITLE_WALKER_END_X = 672;
constexpr int TITLE_WALKER_Y = 255;

void intro_flash() {
    ++g_frame;
    if (menu_decide()) g_frame = TITLE_FLASH_FRAMES;  // skips the flash, nothing more
    if (g_frame >= TITLE_FLASH_HALF) draw_title_background(255);
    gfx_set_tint(255, 255, 255);
    // The kit clamps the parameter, so the middle frames are plain white.
    int alpha = g_frame < TITLE_FLASH_HALF ? 6 * g_frame : 6 * (TITLE_FLASH_FRAMES - g_frame);
    gfx_set_blend_mode(GFX_BLEND_ALPHA, alpha);
    draw_centred(g_white_image, 320, 240);
    gfx_set_blend_mode(GFX_BLEND_NONE, 0);
    if (g_frame == TITLE_FLASH_FRAMES) {
        g_players[0].x = TITLE_WALKER_START_X;
        g_title_phase = 1;
    }
    quit_on_esc();
}

void title_picture() {
    draw_title_background(255);
    if (g_frame < TITLE_LOGO_SHOWN_FRAMES) draw_centred(g_logo_images[2], 320, 300);

    int32_t& walker_x = g_players[0].x;
    ++g_frame;
    ++walker_x;
    if (g_frame >= TITLE_ANIMATION_FRAMES) g_frame = 0;
    if (walker_x > TITLE_WALKER_END_X) walker_x = TITLE_WALKER_START_X;
    draw_centred(g_character_frames[0][walk_frame(SCREEN_FACING_RIGHT)], walker_x, TITLE_WALKER_Y,
                 1.4);

    gfx_set_tint(255, 255, 255);
    draw_centred(g_logo_images[0], 456, 100, 0.7);
    if (g_net_mode == 1) draw_centred(g_logo_images[5], 426, 400);

    if (menu_decide()) {
        // The next battle starts from empty enemy and weapon tables.
        std::memset(g_enemies, 0, sizeof g_enemies);
        std::memset(g_weapons, 0, sizeof g_weapons);
        play_sound(SOUND_ENTER);
        g_scene = SCENE_ENTRY;
    }
    quit_on_esc();
}

}  // namespace

void title_scene() {
    if (g_title_phase == 0) {
        intro_flash();
    } else {
        title_picture();
    }
}
