// The asset tables: every image and sound effect, loaded once at start-up in a
// fixed order. Results are not checked: a missing file leaves a handle that names
// nothing, and its picture or sound is simply absent.
#include "shell/assets.h"

#include "platform/kit.h"

int32_t g_weapon_images[8];
int32_t g_enemy_images[3];
int32_t g_tile_images[9];
int32_t g_background_images[9];
// Only entries 2 and 4 are loaded here; the rest keep their zero start value.
int32_t g_effect_images[9];
// Nine stage cards, then the back card at index 9.
int32_t g_card_images[10];
int32_t g_logo_images[6];
// Eight cells per character sheet, filled by gfx_load_image_cells in load_assets.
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

namespace {

// The tile and character sheets are each read as eight cells, eight across and one down.
constexpr int ASSET_SHEET_CELLS = 8;
constexpr int ASSET_TILE_CELL_SIZE = 32;
constexpr int ASSET_CHARACTER_CELL_W = 20;
constexpr int ASSET_CHARACTER_CELL_H = 32;
constexpr int ASSET_SOUND_VOICES = 3;

// Index order is the kind order: entries 6 and 7 are the two bubble pictures named in the header's
// comment on g_weapon_images.
const char* const ASSET_WEAPON_FILES[8] = {
    "画像/武器/武器0.png",        "画像/武器/武器1.png",         "画像/武器/武器2.png",
    "画像/武器/武器3.png",        "画像/武器/武器4.png",         "画像/武器/武器5.png",
    "画像/武器/武器シャボン.png", "画像/武器/武器シャボン2.png",
};

const char* const ASSET_ENEMY_FILES[3] = {
    "画像/enemy1.png",
    "画像/雑魚キャラ 一号.png",
    "画像/雑魚キャラ 一号 （風）.png",
};

const char* const ASSET_BACKGROUND_FILES[9] = {
    "画像/背景/背景0.png", "画像/背景/背景1.png", "画像/背景/背景2.png",
    "画像/背景/背景3.png", "画像/背景/背景4.png", "画像/背景/背景5.png",
    "画像/背景/背景6.png", "画像/背景/背景7.png", "画像/背景/背景8.png",
};

const char* const ASSET_CARD_FILES[10] = {
    "画像/ステージスクショ/SS1.png", "画像/ステージスクショ/SS2.png",
    "画像/ステージスクショ/SS3.png", "画像/ステージスクショ/SS4.png",
    "画像/ステージスクショ/SS5.png", "画像/ステージスクショ/SS6.png",
    "画像/ステージスクショ/SS7.png", "画像/ステージスクショ/SS8.png",
    "画像/ステージスクショ/SS9.png", "画像/ステージスクショ/戻る.png",
};

const char* const ASSET_LOGO_FILES[6] = {
    "画像/ロゴ/ロゴ.png",
    "画像/ロゴ/オプション.png",
    "画像/ロゴ/決定ボタンを押してください.png",
    "画像/ロゴ/ステージセレクト.png",
    "画像/ロゴ/エントリー設定.png",
    "画像/ロゴ/ネットワーク接続中.png",
};

// Sheets, portraits and tags are all indexed by player slot 0-3, so these three tables must stay
// in step.
const char* const ASSET_CHARACTER_SHEETS[4] = {
    "画像/キャラ/ziz.png",
    "画像/キャラ/dav.png",
    "画像/キャラ/vez.png",
    "画像/キャラ/旅人.png",
};

const char* const ASSET_PORTRAIT_FILES[4] = {
    "画像/ziz.png",
    "画像/dav.png",
    "画像/vez.png",
    "画像/旅人さん.png",
};

const char* const ASSET_TAG_FILES[4] = {
    "画像/キャラ/プレイヤー表記１P.png",
    "画像/キャラ/プレイヤー表記２P.png",
    "画像/キャラ/プレイヤー表記３P.png",
    "画像/キャラ/プレイヤー表記４P.png",
};

const char* const ASSET_ITEM_FILES[3] = {
    "画像/アイテム/無敵.png",
    "画像/アイテム/全武器発射.png",
    "画像/アイテム/1UP.png",
};

// By slot: 0 and 8 are two handles of one file, as are 5 and 13.
const char* const ASSET_SOUND_FILES[SOUND_COUNT] = {
    "SE/1up.wav",      "SE/落下.wav",   "SE/Cancel.wav",       "SE/Select.wav", "SE/Enter.wav",
    "SE/Damage.wav",   "SE/確定音.wav", "SE/フィニッシュ.wav", "SE/1up.wav",    "SE/無敵.wav",
    "SE/戦闘終了.wav", "SE/爆発.wav",   "SE/刺す.wav",         "SE/Damage.wav",
};

int load_image(const char* path) {
    return gfx_load_image(path, 0);
}

}  // namespace

void load_assets() {
    // Each loop bound matches the size of the table it fills; resizing a table means changing both
    // its array and its file list.
    for (int i = 0; i < 8; ++i) g_weapon_images[i] = load_image(ASSET_WEAPON_FILES[i]);
    for (int i = 0; i < 3; ++i) g_enemy_images[i] = load_image(ASSET_ENEMY_FILES[i]);
    // The jump pad picture is the one the gimmick help page shows.
    g_jump_pad_image = load_image("画像/仕掛け/ジャンプ台.png");

    // Fills g_tile_images 0-7 from the sheet's 32-pixel cells; index 8 lies outside the sheet and
    // is loaded from its own file below.
    gfx_load_image_cells("画像/set1.png", ASSET_SHEET_CELLS, ASSET_SHEET_CELLS, 1,
                         ASSET_TILE_CELL_SIZE, ASSET_TILE_CELL_SIZE, &g_tile_images[0], 0);
    // Stage 4 uses the sheet's last cell; stages 0, 7 and 8 have pictures of their own.
    g_tile_images[4] = g_tile_images[7];
    g_tile_images[0] = load_image("画像/仕掛け/花足場.png");
    g_tile_images[8] = load_image("画像/仕掛け/ブロック.png");
    // Must come after the copy into slot 4; in the other order slot 4 would get this file instead
    // of the sheet's last cell.
    g_tile_images[7] = load_image("画像/仕掛け/machine_chip.png");

    g_area_frame_image = load_image("画像/仕掛け/回復エリア枠.png");
    g_spawn_glow_image = load_image("画像/光00.png");
    g_explosion_image = load_image("画像/爆発.png");
    for (int i = 0; i < 9; ++i) g_background_images[i] = load_image(ASSET_BACKGROUND_FILES[i]);
    g_effect_images[4] = load_image("画像/snow.png");
    g_effect_images[2] = load_image("画像/sakura.png");
    for (int i = 0; i < 10; ++i) g_card_images[i] = load_image(ASSET_CARD_FILES[i]);
    g_title_background = load_image("画像/背景/トップ画面.png");
    for (int i = 0; i < 6; ++i) g_logo_images[i] = load_image(ASSET_LOGO_FILES[i]);
    g_panel_image = load_image("画像/ウィンドウ.png");
    // The plain picture the intro flash draws over the screen with a changing blend.
    g_white_image = load_image("画像/背景/真っ白.png");

    for (int p = 0; p < 4; ++p) {
        // Each sheet's eight 20 by 32 cells go into that player's row of g_character_frames; the
        // portrait of the same slot is loaded in the same pass.
        gfx_load_image_cells(ASSET_CHARACTER_SHEETS[p], ASSET_SHEET_CELLS, ASSET_SHEET_CELLS, 1,
                             ASSET_CHARACTER_CELL_W, ASSET_CHARACTER_CELL_H,
                             &g_character_frames[p][0], 0);
        g_portrait_images[p] = load_image(ASSET_PORTRAIT_FILES[p]);
    }
    for (int i = 0; i < 4; ++i) g_tag_images[i] = load_image(ASSET_TAG_FILES[i]);
    for (int i = 0; i < 3; ++i) g_item_images[i] = load_image(ASSET_ITEM_FILES[i]);
    g_item_bubble_image = load_image("画像/アイテム/アイテムシャボン.png");

    // Slots follow the SOUND_ constants in the header, so ASSET_SOUND_FILES must keep that order.
    for (int i = 0; i < SOUND_COUNT; ++i) {
        g_sounds[i] = snd_load(ASSET_SOUND_FILES[i], ASSET_SOUND_VOICES, -1);
    }
    g_arrow_image = load_image("画像/矢印.png");
}

void play_sound(int slot) {
    // Negative slots and slots of SOUND_COUNT or above are ignored without a sound, so callers
    // need no bounds check.
    if (slot < 0 || slot >= SOUND_COUNT) return;
    snd_play(g_sounds[slot], SND_PLAY_BACKGROUND, 1);
}
