// Empties every image and sound table of the game, so that a test sees only the
// pictures and sounds it puts there itself (a handle of 0 names nothing).
#pragma once

#include <cstring>

#include "shell/assets.h"

inline void clear_asset_tables() {
    std::memset(g_weapon_images, 0, sizeof g_weapon_images);
    std::memset(g_enemy_images, 0, sizeof g_enemy_images);
    std::memset(g_tile_images, 0, sizeof g_tile_images);
    std::memset(g_background_images, 0, sizeof g_background_images);
    std::memset(g_effect_images, 0, sizeof g_effect_images);
    std::memset(g_card_images, 0, sizeof g_card_images);
    std::memset(g_logo_images, 0, sizeof g_logo_images);
    std::memset(g_character_frames, 0, sizeof g_character_frames);
    std::memset(g_portrait_images, 0, sizeof g_portrait_images);
    std::memset(g_tag_images, 0, sizeof g_tag_images);
    std::memset(g_item_images, 0, sizeof g_item_images);
    std::memset(g_sounds, 0, sizeof g_sounds);
    g_jump_pad_image = g_area_frame_image = g_spawn_glow_image = g_explosion_image = 0;
    g_title_background = g_panel_image = g_white_image = g_item_bubble_image = g_arrow_image = 0;
}
