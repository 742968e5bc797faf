#include "shell/assets.h"

#include "platform/kit.h"

int32_t g_weapon_images[8];
int32_t g_enemy_images[3];
int32_t g_tile_images[9];
int32_t g_background_images[9];
int32_t g_effect_images[9];
int32_t g_card_images[10];
int32_t g_logo_images[6];
int32_t g_character_frames[4][8];
int32_t g_portrait_images[4];
int32_t g_tag_images[4];
int32_t g_item_images[3];

int32_t g_jump_pad_image;
int32_t g_area_frame_image;
int32_t g_spawn_glow_image;
int32_t g_explosion_image;
int32_t g_title_background;
int32_t g_panel_image;
int32_t g_white_image;
int32_t g_item_bubble_image;
int32_t g_arrow_image;

int32_t g_sounds[SOUND_COUNT];

void load_assets() {
    // Filled in with the asset loading order.
}

void play_sound(int slot) {
    if (slot < 0 || slot >= SOUND_COUNT) return;
    snd_play(g_sounds[slot], SND_PLAY_BACKGROUND, 1);
}
