// Handles of every image and sound effect, loaded once at start-up.
#pragma once

#include <cstdint>

constexpr int SOUND_SPARE = 0;
constexpr int SOUND_FALL = 1;
constexpr int SOUND_CANCEL = 2;
constexpr int SOUND_SELECT = 3;
constexpr int SOUND_ENTER = 4;
constexpr int SOUND_CONTACT = 5;
constexpr int SOUND_CONFIRM = 6;
constexpr int SOUND_FINISH = 7;
constexpr int SOUND_EXTRA_LIFE = 8;
constexpr int SOUND_INVINCIBLE = 9;
constexpr int SOUND_BATTLE_OVER = 10;
constexpr int SOUND_EXPLOSION = 11;
constexpr int SOUND_STAB = 12;
constexpr int SOUND_HIT = 13;
constexpr int SOUND_COUNT = 14;

extern int32_t g_weapon_images[8];  // 0-5 kinds, 6 bubble round a lying weapon, 7 round a holder
extern int32_t g_enemy_images[3];
extern int32_t g_tile_images[9];
extern int32_t g_background_images[9];
extern int32_t g_effect_images[9];
extern int32_t g_card_images[10];
extern int32_t g_logo_images[6];
extern int32_t g_character_frames[4][8];
extern int32_t g_portrait_images[4];
extern int32_t g_tag_images[4];
extern int32_t g_item_images[3];

extern int32_t g_jump_pad_image;
extern int32_t g_area_frame_image;
extern int32_t g_spawn_glow_image;
extern int32_t g_explosion_image;
extern int32_t g_title_background;
extern int32_t g_panel_image;
extern int32_t g_white_image;
extern int32_t g_item_bubble_image;
extern int32_t g_arrow_image;

extern int32_t g_sounds[SOUND_COUNT];

// Loads every image and sound effect, in the fixed order. Results are not checked.
void load_assets();

// Plays a sound effect once in the background from its start.
void play_sound(int slot);
