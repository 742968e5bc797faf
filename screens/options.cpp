// The options screen: start lives, time limit and battle type, for the rest of the run.
#include "battle/records.h"
#include "platform/kit.h"
#include "screens/menu_input.h"
#include "screens/screen_drawing.h"
#include "shell/assets.h"
#include "shell/scenes.h"

namespace {

constexpr int OPTION_ROWS = 3;
constexpr int OPTION_SELECTED_X = 90;
constexpr int OPTION_OTHER_X = 110;
constexpr int OPTION_MIN_LIVES = 1;
constexpr int OPTION_MAX_LIVES = 10;
// 3600 steps make a minute, matching the display's division by 60 and then by 60 again.
constexpr int OPTION_MINUTE = 3600;  // battle steps
constexpr int OPTION_MAX_TIME = 10 * OPTION_MINUTE;
constexpr int OPTION_NO_LIMIT = -1;
constexpr int OPTION_BATTLE_TYPES = 4;
constexpr int OPTION_BAR_CELLS = 10;

constexpr const char* OPTION_BATTLE_TYPE_NAMES[OPTION_BATTLE_TYPES] = {
    "普通の戦い", "早い戦い", "武器のない戦い", "早くて武器のない戦い"};

// Only steps a value; limits and the no-limit case are applied afterwards by normalise_settings.
// For the battle type, adding 3 is one step back modulo 4: type 0 stepped left becomes 3.
void change_setting(int row, int sign) {
    switch (row) {
        case 0:
            g_start_lives += sign;
            break;
        case 1:
            g_time_limit += sign * OPTION_MINUTE;
            break;
        case 2:
            g_battle_type =
                (g_battle_type + (sign > 0 ? 1 : OPTION_BATTLE_TYPES - 1)) % OPTION_BATTLE_TYPES;
            break;
        default:
            break;
    }
}

// Ten cells sharing their left edge; the first `filled` are yellow.
void draw_bar(int x, int y, int filled) {
    unsigned yellow = gfx_make_color(255, 255, 100);
    unsigned white = gfx_make_color(255, 255, 255);
    // Filled rectangles come first so the outlines are drawn over them; cell i runs from x + 128
    // to x + 160 + 32 * i, each 32 pixels wider than the one before.
    for (int i = 0; i < filled; ++i) {
        gfx_draw_rect(x + 128, y - 16, x + 160 + 32 * i, y + 16, yellow, 1);
    }
    for (int k = 0; k < OPTION_BAR_CELLS; ++k) {
        gfx_draw_rect(x + 128, y - 16, x + 160 + 32 * k, y + 16, white, 0);
    }
}

void draw_options() {
    unsigned white = gfx_make_color(255, 255, 255);
    unsigned grey = gfx_make_color(200, 200, 200);
    draw_dimmed_page();
    draw_centred(g_logo_images[1], 320, 90);

    const MenuItem& lives = g_option_menu[0];
    const MenuItem& time = g_option_menu[1];
    const MenuItem& type = g_option_menu[2];
    text_draw_format(lives.x + 102, lives.y, white, "%d", g_start_lives);
    // 7200 steps show as 7200 / 3600 = 2 minutes and (7200 / 60) % 60 = 0 seconds, giving 2:00.
    if (g_time_limit > 0) {
        text_draw_format(time.x + 70, time.y, white, "%d:%2.2d", g_time_limit / 60 / 60,
                         (g_time_limit / 60) % 60);
    } else {
        text_draw_format(time.x + 80, time.y, white, "∞");
    }
    draw_bar(lives.x, lives.y, g_start_lives);
    // No limit is -1, and -1 / 3600 truncates to 0, so the bar stays empty.
    draw_bar(time.x, time.y, g_time_limit / OPTION_MINUTE);
    text_draw_format(type.x + 128, type.y, white, "%s", OPTION_BATTLE_TYPE_NAMES[g_battle_type]);
    for (const MenuItem& row : g_option_menu) {
        // A row at OPTION_OTHER_X is unselected and drawn grey; the selected row is white.
        text_draw_format(row.x - 30, row.y, row.x == OPTION_OTHER_X ? grey : white, "%s", row.text);
    }
    text_draw_format(256, 400, white, "Rまたは△ボタンで戻ります");
}

// Runs after each change. Time trace: left from 3600 gives 0, which becomes -1; left from -1 gives
// -3601, again -1; right from 36000 gives 39600, cut back to 36000. Lives stay within 1-10.
void normalise_settings() {
    if (g_start_lives > OPTION_MAX_LIVES) g_start_lives = OPTION_MAX_LIVES;
    if (g_start_lives < OPTION_MIN_LIVES) g_start_lives = OPTION_MIN_LIVES;
    // One step right from "no limit" lands on 3599: that is the first minute.
    if (g_time_limit <= 0) g_time_limit = OPTION_NO_LIMIT;
    if (g_time_limit == OPTION_MINUTE - 1) g_time_limit = OPTION_MINUTE;
    if (g_time_limit > OPTION_MAX_TIME) g_time_limit = OPTION_MAX_TIME;
}

}  // namespace

void options_scene() {
    if (play_select_and_restart_repeat(menu_down_held())) {
        g_option_cursor = (g_option_cursor + 1) % OPTION_ROWS;
    }
    if (play_select_and_restart_repeat(menu_up_held())) {
        // Adding 2 modulo 3 is one step up: row 0 goes to row 2.
        g_option_cursor = (g_option_cursor + 2) % OPTION_ROWS;
    }
    for (int i = 0; i < OPTION_ROWS; ++i) {
        // The x position marks the selection; draw_options reads it to choose each row's colour
        // and indent.
        g_option_menu[i].x = i == g_option_cursor ? OPTION_SELECTED_X : OPTION_OTHER_X;
    }
    menu_count_down_repeat();

    // Drawn before this frame's left or right change, so the values shown have always passed
    // normalise_settings; a change appears in the next frame.
    draw_options();

    if (play_select_and_restart_repeat(menu_right_held())) change_setting(g_option_cursor, 1);
    if (play_select_and_restart_repeat(menu_left_held())) change_setting(g_option_cursor, -1);
    normalise_settings();

    if (menu_extra()) {
        play_sound(SOUND_CANCEL);
        g_scene = SCENE_ENTRY;
    }
    quit_on_esc();
}
