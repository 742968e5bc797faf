// The game's tables and scalars with their values at program start.
#include "battle/records.h"

#include <cstring>

namespace {

// Written field by field into the zeroed record: its padding travels to the peer,
// and a copied record need not carry zero padding.
void set_initial_player(Player& p, int32_t x, uint8_t facing) {
    // Only the non-zero fields are written; all others keep their zero.
    p.x = x;
    p.y = 160;
    p.lives = 3;
    p.facing = facing;
    p.next_life_at = 1;
    p.invincible_until = 180;
    p.invincible = 1;
}

MenuItem menu_item(int32_t x, int32_t y, const char* text) {
    // m{} zeroes the text, and copying at most 127 bytes leaves the last byte zero, so a long text
    // is cut but stays terminated.
    MenuItem m{};
    m.x = x;
    m.y = y;
    std::strncpy(m.text, text, MENU_TEXT_BYTES - 1);
    return m;
}

void set_initial_values() {
    // Players 0 and 1 face 0, players 2 and 3 face 1; players 0 and 2 start at x 320, 1 and 3 at x
    // 280, all at y 160.
    set_initial_player(g_players[0], 320, 0);
    set_initial_player(g_players[1], 280, 0);
    set_initial_player(g_players[2], 320, 1);
    set_initial_player(g_players[3], 280, 1);

    const char* const stage_texts[STAGE_MENU_COUNT] = {"ノーマル",
                                                       "TOVA部屋",
                                                       "新しいテキスト ドキュメント",
                                                       "darkness FORM",
                                                       "ばぶりあ",
                                                       "ジャンプだお",
                                                       "darkness FORM2",
                                                       "聖邪",
                                                       "旧ノーマル",
                                                       "戻る"};
    for (int i = 0; i < STAGE_MENU_COUNT; ++i) {
        // The first entry sits at x 80, the rest at 100; rows are 30 pixels apart from y 100,
        // except the back entry (index 9) at y 400. Index 8 lands at y 340.
        int32_t x = i == 0 ? 80 : 100;
        int32_t y = i == 9 ? 400 : 100 + 30 * i;
        g_stage_menu[i] = menu_item(x, y, stage_texts[i]);
    }
    g_option_menu[0] = menu_item(100, 150, "初期残り人数");
    g_option_menu[1] = menu_item(100, 200, "制限時間");
    g_option_menu[2] = menu_item(100, 250, "追加ルール");
    g_net_menu[0] = menu_item(80, 150, "接続をする");
    g_net_menu[1] = menu_item(80, 180, "接続を待つ");
    g_net_menu[2] = menu_item(100, 210, "戻る");

    // The scalars are set here as well, so a reset restores scene, stage, battle type, lives, time
    // limit, respawn height and music state.
    g_scene = SCENE_TITLE;
    g_stage = 0;
    g_battle_type = BATTLE_NORMAL;
    g_start_lives = 5;
    g_time_limit = -1;
    g_respawn_y = 160;
    g_music_state = MUSIC_UNLOADED;
}

// Runs before main so the tables hold their start values from the first instruction.
struct InitialValues {
    InitialValues() { set_initial_values(); }
};

}  // namespace

Player g_players[PLAYER_COUNT];
Weapon g_weapons[WEAPON_SLOT_COUNT];
Enemy g_enemies[ENEMY_COUNT];
Item g_items[ITEM_SLOT_COUNT];
StageParticle g_particles[PARTICLE_COUNT];
MenuItem g_stage_menu[STAGE_MENU_COUNT];
MenuItem g_option_menu[3];
MenuItem g_net_menu[3];
int32_t g_tile_map[MAP_ROWS][MAP_ROW_CELLS];

int32_t g_scene;
int32_t g_stage;
int32_t g_battle_type;
int32_t g_start_lives;
int32_t g_time_limit;
int32_t g_respawn_y;
int32_t g_frame;
int32_t g_repeat_delay;
int32_t g_option_cursor;
int32_t g_net_cursor;
uint8_t g_title_phase;
uint8_t g_net_mode;
int32_t g_net_handle;
uint8_t g_peer_ip[4];
int32_t g_net_length;
char g_net_message[256];
int32_t g_music_state;
int32_t g_music_handle;
int32_t g_music_loop_ms[STAGE_COUNT];
int32_t g_high_scores[HIGH_SCORE_COUNT];
bool g_quit_requested;

// Defined after the tables; they have no constructors and are zero before any dynamic
// initialisation, so the constructor writes into zeroed memory.
static InitialValues s_initial_values;

void reset_game_state() {
    // Zeroing whole tables, padding included, gives set_initial_player the zeroed records it
    // expects.
    std::memset(g_players, 0, sizeof g_players);
    std::memset(g_weapons, 0, sizeof g_weapons);
    std::memset(g_enemies, 0, sizeof g_enemies);
    std::memset(g_items, 0, sizeof g_items);
    std::memset(g_particles, 0, sizeof g_particles);
    std::memset(g_tile_map, 0, sizeof g_tile_map);
    g_frame = 0;
    g_repeat_delay = 0;
    g_option_cursor = 0;
    g_net_cursor = 0;
    g_title_phase = 0;
    g_net_mode = 0;
    g_net_handle = 0;
    std::memset(g_peer_ip, 0, sizeof g_peer_ip);
    g_net_length = 0;
    std::memset(g_net_message, 0, sizeof g_net_message);
    // The handle is zeroed here, while g_music_state is restored by set_initial_values.
    g_music_handle = 0;
    std::memset(g_music_loop_ms, 0, sizeof g_music_loop_ms);
    std::memset(g_high_scores, 0, sizeof g_high_scores);
    g_quit_requested = false;  // a new run's frames run again after a quit
    // Last, so the start values overwrite the zeros and the menus are rebuilt.
    set_initial_values();
}
