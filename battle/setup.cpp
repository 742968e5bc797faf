// Battle set-up, with the random draws in the order that makes a battle reproducible.
#include "battle/setup.h"

#include "battle/records.h"
#include "battle/stage.h"
#include "shell/random.h"

namespace {

constexpr int32_t SETUP_PLAYER_X = 320;
// Players start invincible until step 180: init_battle sets g_frame to 0, and end_invincibility
// clears the flag once g_frame reaches this value.
constexpr int32_t SETUP_INVINCIBLE_UNTIL = 180;
// Below step 0, so steal_weapons, which skips anyone whose swap_until is above g_frame, allows
// stealing from the first step.
constexpr int32_t SETUP_SWAP_UNTIL = -16;
constexpr int32_t SETUP_BOOM_FRAME = -16;
constexpr int32_t SETUP_ENEMY_SIZE = 30;
constexpr int32_t SETUP_ENEMY_HALF = 15;
constexpr int32_t SETUP_ENEMY_POINTS[ENEMY_KIND_COUNT] = {600, 1500, 1200};
constexpr int32_t SETUP_ITEM_START_Y = 512;

int32_t respawn_height(int stage) {
    if (stage == 2) return 0;
    if (stage == 7) return 192;
    return 160;
}

// tile_at gives TILE_EMPTY off the map, so a corner outside the map never blocks a place.
bool corner_in_block(int32_t x, int32_t y) {
    return tile_at(x, y) == TILE_BLOCK;
}

// Only the four corners of the 30 x 30 body are tested, each 15 from the centre on both axes.
bool enemy_place_free(int32_t x, int32_t y) {
    const int32_t h = SETUP_ENEMY_HALF;
    return !corner_in_block(x + h, y + h) && !corner_in_block(x + h, y - h) &&
           !corner_in_block(x - h, y + h) && !corner_in_block(x - h, y - h);
}

// Every petal starts as a flat square around its centre.
constexpr float SETUP_PETAL_CORNERS[4][3] = {
    {-16.0f, -16.0f, 0.0f}, {16.0f, -16.0f, 0.0f}, {16.0f, 16.0f, 0.0f}, {-16.0f, 16.0f, 0.0f}};

}  // namespace

// The resets draw nothing. The draws then come in enemies, items, particles order, so moving one
// of those calls changes every later draw. spawn_enemies reads g_tile_map, so the stage must
// already be loaded.
void init_battle() {
    g_frame = 0;
    for (Player& player : g_players) {
        player.vx = 0.0;
        player.vy = 0.0;
        player.score = 0;
        // With next_life_at 1, the first extra life comes at 1 x 10000 = 10000 points.
        player.next_life_at = 1;
        player.invincible = 1;
        player.invincible_until = SETUP_INVINCIBLE_UNTIL;
        player.held_weapon = NO_WEAPON;
        player.lives = g_start_lives;
        player.swap_until = SETUP_SWAP_UNTIL;
    }
    for (Weapon& weapon : g_weapons) {
        weapon.exists = 0;
        weapon.vy = 0.0;
        weapon.boom_frame = SETUP_BOOM_FRAME;
    }
    // Uses g_stage as load_stage_file left it: stage 1 if the stage file failed to open.
    g_respawn_y = respawn_height(g_stage);
    for (Player& player : g_players) {
        player.x = SETUP_PLAYER_X;
        player.y = g_respawn_y;
    }
    spawn_enemies();
    init_items();
    init_stage_particles();
}

// Each placement try takes two draws, so the draw count per enemy depends on the map. A place
// found on the first try costs 2 + 3 draws; a stage with no place costs 20000 + 3.
void spawn_enemies() {
    for (Enemy& enemy : g_enemies) {
        int32_t x = 0;
        int32_t y = 0;
        bool placed = false;
        for (int tries = 0; tries < SETUP_ENEMY_PLACEMENT_TRIES && !placed; ++tries) {
            // x is in 32-607 and y in 32-447. The loop ends at the first free place; after a last
            // failed try, x and y keep that try's values.
            x = game_rand() % 576 + 32;
            y = game_rand() % 416 + 32;
            placed = enemy_place_free(x, y);
        }
        enemy.kind = game_rand() % 3;
        enemy.dir = static_cast<uint8_t>(game_rand() % 2);
        enemy.spawn_frame = game_rand() % 36150 + 100;
        enemy.x = x;
        enemy.y = y;
        enemy.size = SETUP_ENEMY_SIZE;
        enemy.points = SETUP_ENEMY_POINTS[enemy.kind];
        enemy.airborne = 0;
        enemy.spare_flag = 0;
        // hit_enemies passes over enemies whose active is not 1.
        enemy.active = 0;
        enemy.spare_value = 0;
        // No free place on this stage: the enemy stays out of the battle for good.
        enemy.dead = placed ? 0 : 1;
        enemy.vy = 0.0;
        enemy.vx = 0.0;
        enemy.dx = 0.0;
        enemy.dy = 0.0;
    }
}

// Each item takes six draws, or seven in a battle without weapons.
void init_items() {
    const bool no_weapons =
        g_battle_type == BATTLE_NO_WEAPONS || g_battle_type == BATTLE_FAST_NO_WEAPONS;
    for (Item& item : g_items) {
        item.hidden = 1;
        int k = game_rand() % 5;
        // Draws 0-4, and any value above ITEM_EXTRA_LIFE becomes ITEM_ALL_WEAPONS.
        item.kind = k <= ITEM_EXTRA_LIFE ? k : ITEM_ALL_WEAPONS;
        item.appear_frame = game_rand() % 1500;
        item.sway = 0.0;
        item.x = game_rand() % 640;
        item.y = SETUP_ITEM_START_Y;
        item.rise = game_rand() % 2 + 1;
        item.sway_amp = game_rand() % 6 + 4;
        item.sway_phase = game_rand() % 60;
        // The kind and the first appear_frame are still drawn before being overwritten, which
        // keeps the draw sequence. The new appear_frame is 0-749.
        if (no_weapons) {
            item.kind = ITEM_ALL_WEAPONS;
            item.appear_frame = game_rand() % 1500 / 2;
        }
    }
}

// Each particle takes three draws, one more for param on stages 2, 3, 4, 5 and 7, and a wake
// redraw on stages 2 and 5. That makes five draws on stages 2 and 5, four on 3, 4 and 7, and three
// elsewhere.
void init_stage_particles() {
    const int stage = g_stage;
    for (StageParticle& particle : g_particles) {
        const int32_t a = game_rand() % 640;
        const int32_t d = game_rand() % 2;
        int32_t w = game_rand() % 3600 + 30;
        int32_t p = 0;
        switch (stage) {
            case 2:
                // Petals fall param + 2 per step, so 1 to 3.
                p = game_rand() % 3 - 1;
                break;
            case 3:
                // Only particle 0's param matters on stage 3. The turn comes every 3600 / param
                // steps: 450 for 8, 327 for 11.
                p = game_rand() % 4 + 8;
                break;
            case 4:
                p = game_rand() % 180;
                break;
            case 5:
                p = game_rand() % 180;
                break;
            case 7:
                // Score areas swap every 3600 / param steps: 1800 for 2, 400 for 9.
                p = game_rand() % 8 + 2;
                break;
            default:
                break;
        }
        if (stage == 5) w = game_rand() % 1200 + 30;
        if (stage == 2) {
            particle.x = a;
            w = game_rand() % 1200 + 30;
            for (int c = 0; c < 4; ++c) {
                for (int k = 0; k < 3; ++k) particle.corners[c][k] = SETUP_PETAL_CORNERS[c][k];
            }
        }
        if (stage == 4 || stage == 5) particle.x = a;
        if (stage == 7) particle.x = 255;
        particle.y = 0;
        particle.dir = stage == 3 ? -1 : d;
        // A waiting particle wakes only when g_frame equals wake_frame exactly.
        particle.wake_frame = w;
        particle.sway = 0.0;
        particle.param = p;
        particle.waiting = 1;
        particle.fall = 1.0;
    }
}
