// The stage select: a carousel of the nine stage cards and a back card, and the
// hand-over from the menus to the battle.
#include "battle/records.h"
#include "battle/setup.h"
#include "battle/stage.h"
#include "net/net_hooks.h"
#include "platform/kit.h"
#include "screens/menu_input.h"
#include "screens/screen_drawing.h"
#include "shell/assets.h"
#include "shell/music.h"
#include "shell/random.h"
#include "shell/scenes.h"

namespace {

constexpr int STAGE_BACK_CARD = STAGE_COUNT;  // the card after the nine stages
constexpr int STAGE_DARK_GREY = 50;
constexpr int STAGE_START_WAIT_MS = 600;
// One card for each entry of the stage menu: the nine stages and the back card.
static_assert(sizeof g_card_images / sizeof g_card_images[0] == STAGE_MENU_COUNT);

struct CardPlace {
    int offset;  // cards to the right of the current one, modulo the card count
    int corners[8];
    int tint;
};

// Far side cards first, so each nearer one covers the one beside it.
constexpr CardPlace STAGE_CARD_PLACES[] = {
    {0, {175, 130, 465, 130, 465, 350, 175, 350}, 255},
    {2, {530, 130, 630, 90, 630, 390, 530, 350}, 150},
    {1, {500, 130, 600, 90, 600, 390, 500, 350}, 150},
    {8, {10, 90, 110, 130, 110, 350, 10, 390}, 150},
    {9, {40, 90, 140, 130, 140, 350, 40, 390}, 150},
};

void start_battle() {
    stop_and_free_music();
    load_stage_file();
    init_battle();
    play_sound(SOUND_CONFIRM);
    sys_wait_ms(STAGE_START_WAIT_MS);
    announce_battle_start();
    g_scene = SCENE_BATTLE;
}

void draw_carousel() {
    draw_title_background(STAGE_DARK_GREY);
    draw_centred(g_logo_images[3], 320, 60);
    for (const CardPlace& place : STAGE_CARD_PLACES) {
        const int* c = place.corners;
        gfx_set_tint(place.tint, place.tint, place.tint);
        int card = g_card_images[(g_stage + place.offset) % STAGE_MENU_COUNT];
        gfx_draw_quad_image(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], card, 0);
    }
    gfx_set_tint(255, 255, 255);
    unsigned white = gfx_make_color(255, 255, 255);
    text_draw_format(128, 440, white, "スペースキーまたは○で決定してください");
    text_draw_format(128, 420, white, "Rキーまたは△でランダム");
}

}  // namespace

void stage_select_scene() {
    if (play_select_and_restart_repeat(menu_right_held())) {
        g_stage = (g_stage + 1) % STAGE_MENU_COUNT;
    }
    if (play_select_and_restart_repeat(menu_left_held())) {
        g_stage = (g_stage + STAGE_MENU_COUNT - 1) % STAGE_MENU_COUNT;
    }
    menu_count_down_repeat();

    bool decide = menu_decide();
    if (decide && g_stage != STAGE_BACK_CARD) {
        start_battle();
    } else {
        if (menu_extra()) {
            g_stage = game_rand() % STAGE_COUNT;  // never the back card
            play_sound(SOUND_SELECT);
        }
        if ((decide && g_stage == STAGE_BACK_CARD) || menu_back()) {
            play_sound(SOUND_CANCEL);
            g_scene = SCENE_ENTRY;
        }
    }
    draw_carousel();
    quit_on_esc();
}
