// The game's state: the battle records, the static menus and every global scalar.
// The five battle records are also the wire layout of the network exchange, so
// their sizes and field offsets are fixed and checked below.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- scene ids -----------------------------------------------------------------
constexpr int SCENE_TITLE = 0;
constexpr int SCENE_BATTLE = 1;
constexpr int SCENE_RULES_HELP = 2;
constexpr int SCENE_GIMMICK_HELP = 3;
constexpr int SCENE_OPTIONS = 5;
constexpr int SCENE_NET_MENU = 10;
constexpr int SCENE_NET_CONNECT = 11;
constexpr int SCENE_NET_LISTEN = 12;
constexpr int SCENE_NET_CLIENT = 13;
constexpr int SCENE_RANKING = 51;
constexpr int SCENE_ENTRY = 95;
constexpr int SCENE_FINISH = 96;
constexpr int SCENE_STAGE_SELECT = 98;
constexpr int SCENE_QUIT = 100;

// ---- kinds -----------------------------------------------------------------------
constexpr int WEAPON_DROP_SHOT = 0;
constexpr int WEAPON_ARC_SHOT = 1;
constexpr int WEAPON_BOMB = 2;
constexpr int WEAPON_ROCKET = 3;
constexpr int WEAPON_LANCE = 4;
constexpr int WEAPON_HOMING = 5;
// Equal to WEAPON_KIND_COUNT, one past the last kind, so a loop over kinds such as the volley's
// never reaches it.
constexpr int NO_WEAPON = 6;
constexpr int WEAPON_KIND_COUNT = 6;
// Equal to PLAYER_COUNT, one past the last player index.
constexpr int WEAPON_OWNER_FREE = 4;

constexpr int ENEMY_WALKER = 0;
constexpr int ENEMY_HOPPER = 1;
constexpr int ENEMY_FLUTTERER = 2;
constexpr int ENEMY_KIND_COUNT = 3;

constexpr int ITEM_INVINCIBLE = 0;
constexpr int ITEM_ALL_WEAPONS = 1;
constexpr int ITEM_EXTRA_LIFE = 2;
// Equal to ITEM_NONE_TAKEN, so a pick-up that took nothing is told apart from every real kind.
constexpr int ITEM_KIND_COUNT = 3;

// Values stored in g_tile_map; probe_tile stops bodies only at TILE_BLOCK, reports 2 to 4, and
// treats TILE_WEAPON_SPAWN as empty.
constexpr int TILE_EMPTY = 0;
constexpr int TILE_BLOCK = 1;
constexpr int TILE_JUMP_PAD = 2;
constexpr int TILE_BONUS_AREA = 3;
constexpr int TILE_PENALTY_AREA = 4;
constexpr int TILE_WEAPON_SPAWN = 5;

// Types 1 and 3 run a second battle step when count_out_players() is below 3; in types 2 and 3
// every re-armed item is the volley item.
constexpr int BATTLE_NORMAL = 0;
constexpr int BATTLE_FAST = 1;
constexpr int BATTLE_NO_WEAPONS = 2;
constexpr int BATTLE_FAST_NO_WEAPONS = 3;

constexpr int MUSIC_UNLOADED = 0;
constexpr int MUSIC_LOADED = 1;
constexpr int MUSIC_PLAYING = 2;

// ---- table sizes -------------------------------------------------------------------
constexpr int PLAYER_COUNT = 4;
// A volley takes up to six of these slots at once.
constexpr int WEAPON_SLOT_COUNT = 20;
constexpr int ENEMY_COUNT = 20;
constexpr int ITEM_SLOT_COUNT = 5;
constexpr int PARTICLE_COUNT = 150;
constexpr int STAGE_COUNT = 9;
constexpr int STAGE_MENU_COUNT = 10;  // nine stages and the back entry
// 15 rows and 20 columns of 32-pixel tiles make a 640 by 480 field, the width items are placed
// across and the height enemies fall out below.
constexpr int MAP_ROWS = 15;
constexpr int MAP_COLUMNS = 20;
// probe_tile reads map column c at index c + 1.
constexpr int MAP_ROW_CELLS = 22;  // a wrap column on each side
constexpr int TILE_SIZE = 32;
// One byte is kept for the terminator, so a text holds at most 127 bytes.
constexpr int MENU_TEXT_BYTES = 128;
constexpr int HIGH_SCORE_COUNT = 5;

// ---- records -----------------------------------------------------------------------
struct Player {
    // The byte fields leave padding: two bytes after airborne, three each after invincible,
    // in_play and remote, which brings the record to 80.
    int32_t x;
    int32_t y;
    int32_t lives;   // -1 once out or not joined
    uint8_t facing;  // 1 right, 0 left
    // 0 on the ground, 1 in the air, as set by the ground test in move_with_collision.
    uint8_t airborne;
    double vy;
    double vx;
    double dx;
    double dy;
    int32_t score;
    int32_t next_life_at;  // in units of 10,000 points
    // A g_frame value; the invincibility item sets it 540 steps ahead.
    int32_t invincible_until;
    uint8_t invincible;
    int32_t held_weapon;  // WEAPON_ kind, NO_WEAPON for an empty hand
    uint8_t in_play;
    int32_t swap_until;
    uint8_t remote;
};

// Padding: one byte after fired, four after kind to align vy at 24, and four after boom_frame, for
// 72 in all.
struct Weapon {
    int32_t x;
    int32_t y;
    uint8_t dir;  // 1 right, 0 left
    uint8_t exists;
    uint8_t fired;
    int32_t owner;  // player 0-3, WEAPON_OWNER_FREE lying
    int32_t kind;
    double vy;
    double vx;
    double dx;
    double dy;
    double angle;
    int32_t boom_frame;
};

// Padding: one byte after active, three after dir, four after size to align vy at 32, and four
// after spawn_frame, for 80 in all.
struct Enemy {
    int32_t x;
    int32_t y;
    int32_t kind;
    uint8_t airborne;
    uint8_t spare_flag;
    // Set to 1 by activate_enemies on the step where g_frame equals spawn_frame.
    uint8_t active;
    int32_t spare_value;
    uint8_t dir;  // 1 walks left, 0 walks right
    int32_t size;
    double vy;
    double vx;
    double dx;
    double dy;
    int32_t points;
    // Set to 1 once the enemy's y minus its size passes 480.
    int32_t dead;
    int32_t spawn_frame;
};

// Three padding bytes follow hidden and four close the record at 48.
struct Item {
    int32_t x;
    int32_t y;
    double sway;
    double rise;
    int32_t kind;
    // Items with hidden nonzero are neither moved nor picked up; a pick-up sets it to 1.
    uint8_t hidden;
    int32_t appear_frame;
    int32_t sway_amp;
    int32_t sway_phase;
};

// corners takes 48 bytes from offset 44, and four padding bytes bring the record to 96, a multiple
// of 8 for the doubles.
struct StageParticle {
    int32_t x;  // stage 7: particle 0 holds the light level
    int32_t y;
    int32_t dir;  // stage 3: particle 0 holds the gravity sign
    double sway;
    double fall;
    int32_t waiting;
    int32_t wake_frame;
    int32_t param;
    float corners[4][3];
};

// 8 bytes of position and 128 of text give 136 with no padding.
struct MenuItem {
    int32_t x;
    int32_t y;
    char text[MENU_TEXT_BYTES];  // CP932, zero-terminated
};

// ---- tables --------------------------------------------------------------------------
extern Player g_players[PLAYER_COUNT];
extern Weapon g_weapons[WEAPON_SLOT_COUNT];
extern Enemy g_enemies[ENEMY_COUNT];
extern Item g_items[ITEM_SLOT_COUNT];
extern StageParticle g_particles[PARTICLE_COUNT];
extern MenuItem g_stage_menu[STAGE_MENU_COUNT];
extern MenuItem g_option_menu[3];
extern MenuItem g_net_menu[3];
extern int32_t g_tile_map[MAP_ROWS][MAP_ROW_CELLS];

// ---- scalars ---------------------------------------------------------------------------
extern int32_t g_scene;
extern int32_t g_stage;
extern int32_t g_battle_type;
extern int32_t g_start_lives;
extern int32_t g_time_limit;
extern int32_t g_respawn_y;
// The step counter against which spawns, appearances, re-arms, score areas and hops are timed.
extern int32_t g_frame;
extern int32_t g_repeat_delay;
extern int32_t g_option_cursor;
extern int32_t g_net_cursor;
extern uint8_t g_title_phase;
extern uint8_t g_net_mode;
extern int32_t g_net_handle;
extern uint8_t g_peer_ip[4];
extern int32_t g_net_length;
extern char g_net_message[256];
extern int32_t g_music_state;
extern int32_t g_music_handle;
extern int32_t g_music_loop_ms[STAGE_COUNT];
extern int32_t g_high_scores[HIGH_SCORE_COUNT];
// Set once the quit scene has shut the kit down; the frame loop then ends.
extern bool g_quit_requested;

// Puts every table and scalar back to its value at program start (tests use it).
void reset_game_state();

// ---- the fixed layouts ----------------------------------------------------------------
static_assert(sizeof(Player) == 80);
// Each offset here is part of the wire layout; a reordered or retyped field fails to compile here
// instead of silently changing the layout.
static_assert(offsetof(Player, x) == 0 && offsetof(Player, y) == 4 && offsetof(Player, lives) == 8);
static_assert(offsetof(Player, facing) == 12 && offsetof(Player, airborne) == 13);
static_assert(offsetof(Player, vy) == 16 && offsetof(Player, vx) == 24);
static_assert(offsetof(Player, dx) == 32 && offsetof(Player, dy) == 40);
static_assert(offsetof(Player, score) == 48 && offsetof(Player, next_life_at) == 52);
static_assert(offsetof(Player, invincible_until) == 56 && offsetof(Player, invincible) == 60);
static_assert(offsetof(Player, held_weapon) == 64 && offsetof(Player, in_play) == 68);
static_assert(offsetof(Player, swap_until) == 72 && offsetof(Player, remote) == 76);

static_assert(sizeof(Weapon) == 72);
static_assert(offsetof(Weapon, x) == 0 && offsetof(Weapon, y) == 4 && offsetof(Weapon, dir) == 8);
static_assert(offsetof(Weapon, exists) == 9 && offsetof(Weapon, fired) == 10);
static_assert(offsetof(Weapon, owner) == 12 && offsetof(Weapon, kind) == 16);
static_assert(offsetof(Weapon, vy) == 24 && offsetof(Weapon, vx) == 32);
static_assert(offsetof(Weapon, dx) == 40 && offsetof(Weapon, dy) == 48);
static_assert(offsetof(Weapon, angle) == 56 && offsetof(Weapon, boom_frame) == 64);

static_assert(sizeof(Enemy) == 80);
static_assert(offsetof(Enemy, x) == 0 && offsetof(Enemy, y) == 4 && offsetof(Enemy, kind) == 8);
static_assert(offsetof(Enemy, airborne) == 12 && offsetof(Enemy, spare_flag) == 13);
static_assert(offsetof(Enemy, active) == 14 && offsetof(Enemy, spare_value) == 16);
static_assert(offsetof(Enemy, dir) == 20 && offsetof(Enemy, size) == 24);
static_assert(offsetof(Enemy, vy) == 32 && offsetof(Enemy, vx) == 40);
static_assert(offsetof(Enemy, dx) == 48 && offsetof(Enemy, dy) == 56);
static_assert(offsetof(Enemy, points) == 64 && offsetof(Enemy, dead) == 68);
static_assert(offsetof(Enemy, spawn_frame) == 72);

static_assert(sizeof(Item) == 48);
static_assert(offsetof(Item, x) == 0 && offsetof(Item, y) == 4 && offsetof(Item, sway) == 8);
static_assert(offsetof(Item, rise) == 16 && offsetof(Item, kind) == 24);
static_assert(offsetof(Item, hidden) == 28 && offsetof(Item, appear_frame) == 32);
static_assert(offsetof(Item, sway_amp) == 36 && offsetof(Item, sway_phase) == 40);

static_assert(sizeof(StageParticle) == 96);
static_assert(offsetof(StageParticle, x) == 0 && offsetof(StageParticle, y) == 4);
static_assert(offsetof(StageParticle, dir) == 8 && offsetof(StageParticle, sway) == 16);
static_assert(offsetof(StageParticle, fall) == 24 && offsetof(StageParticle, waiting) == 32);
static_assert(offsetof(StageParticle, wake_frame) == 36 && offsetof(StageParticle, param) == 40);
static_assert(offsetof(StageParticle, corners) == 44);

static_assert(sizeof(MenuItem) == 136);
// The offsets above assume 8-byte doubles and 4-byte floats.
static_assert(sizeof(double) == 8 && sizeof(float) == 4);
