// The two help pages and the high-score page, drawn over the dimmed title picture.
#include "battle/records.h"
#include "platform/kit.h"
#include "screens/menu_input.h"
#include "screens/screen_drawing.h"
#include "shell/assets.h"
#include "shell/scenes.h"

namespace {

// One line per weapon kind, indexed like g_weapon_images 0-5; the rules page prints them in this
// order.
constexpr const char* HELP_WEAPON_LINES[WEAPON_KIND_COUNT] = {
    "横に飛びますが、重力に引かれます",     "弧を描いて飛び、壁を貫通します",
    "壁や敵にぶつかると爆発します",         "真上に飛んでいきます。壁貫通＆爆発つき",
    "重力を無視して直線的に飛んでいきます", "敵に向かって飛んでいきます"};

// One line per item kind, parallel to g_item_images.
constexpr const char* HELP_ITEM_LINES[ITEM_KIND_COUNT] = {
    "一定時間無敵になります", "全種類の武器を同時に発射します", "取ると自機が１つ増えます"};

unsigned white() {
    return gfx_make_color(255, 255, 255);
}

// Decide turns the page with its sound; Esc, tested last, wins over it.
void page_input(int next_scene, int sound) {
    if (menu_decide()) {
        g_scene = next_scene;
        play_sound(sound);
    }
    quit_on_esc();
}

}  // namespace

void rules_help_scene() {
    draw_dimmed_page();
    text_draw_format(100, 50, white(), "ゲーム説明");
    text_draw_format(100, 70, white(), "武器やアイテムを駆使し、最後まで生き残った人の勝ちです");
    text_draw_format(100, 110, white(), "武器説明");
    for (int k = 0; k < WEAPON_KIND_COUNT; ++k) {
        // Rows are 40 pixels apart from y 150, so kind 3 sits at y 270, with its picture at x 100
        // and its text at x 140.
        int y = 150 + 40 * k;
        double scale = k == WEAPON_LANCE ? 0.5 : 1.1;  // the lance picture is long
        gfx_draw_image_rotated(100, y, scale, 0.0, g_weapon_images[k], 0, 0);
        text_draw_format(140, y, white(), "%s", HELP_WEAPON_LINES[k]);
    }
    text_draw_format(320, 400, white(), "スペースキーまたは○で次へ");
    page_input(SCENE_GIMMICK_HELP, SOUND_ENTER);
}

void gimmick_help_scene() {
    draw_dimmed_page();
    text_draw_format(100, 50, white(), "ギミック説明");
    gfx_draw_image_rotated(100, 100, 1.0, 0.0, g_jump_pad_image, 0, 0);
    text_draw_format(140, 100, white(), "自機や敵がぶつかると大ジャンプします");
    text_draw_format(100, 130, white(), "アイテム説明");
    // All bubbles are drawn first under the alpha blend, then the mode is reset and the item
    // pictures go on top unblended; the three loops keep that layering and share one y per row,
    // 170 plus 40 per kind.
    gfx_set_blend_mode(GFX_BLEND_ALPHA, 160);
    for (int k = 0; k < ITEM_KIND_COUNT; ++k) {
        draw_centred(g_item_bubble_image, 100, 170 + 40 * k, 1.2);
    }
    gfx_set_blend_mode(GFX_BLEND_NONE, 0);
    for (int k = 0; k < ITEM_KIND_COUNT; ++k) {
        draw_centred(g_item_images[k], 100, 170 + 40 * k, 0.8);
    }
    for (int k = 0; k < ITEM_KIND_COUNT; ++k) {
        text_draw_format(140, 170 + 40 * k, white(), "%s", HELP_ITEM_LINES[k]);
    }
    text_draw_format(100, 350, white(), "その他");
    text_draw_format(106, 370, white(), "スコアを１万点得るごとに自機が１つ増えます");
    text_draw_format(320, 400, white(), "スペースキーまたは○で戻ります");
    // The gimmick page closes the pair of help pages: it returns to the title, while the rules
    // page leads here.
    page_input(SCENE_TITLE, SOUND_CANCEL);
}

void ranking_scene() {
    draw_dimmed_page();
    draw_centred(g_logo_images[2], 320, 90);
    // Ranks are shown 1-based, 30 pixels apart from y 80.
    for (int i = 0; i < HIGH_SCORE_COUNT; ++i) {
        text_draw_format(80, 80 + 30 * i, white(), "%d位：%d", i + 1, g_high_scores[i]);
    }
    page_input(SCENE_TITLE, SOUND_CANCEL);
}
