// The battle picture reads the game and nothing else: drawing a busy battle, or tables
// full of garbage as a hostile peer could send them, leaves every table and scalar as it
// was (and, under the sanitizers, reads nothing out of range).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "battle/records.h"
#include "screens/battle_renderer.h"
#include "shell/assets.h"
#include "shell/counters.h"
#include "shell/random.h"

namespace {

// FNV-1a over raw bytes. Each byte is XORed in and then multiplied by the prime, so any single
// changed byte, padding included, changes the result. Equal hashes are compared only within one
// run over the same memory.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    void add(const void* data, size_t size) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    template <typename T>
    void add(const T& v) {
        // The size is the whole object. For an array that is every element, so one call covers a
        // full table.
        add(&v, sizeof v);
    }
};

// Folds every game table and scalar into one value, including menus, network and music state,
// input frame counts and image handle tables. A write anywhere in them during drawing shows up as
// a changed hash.
uint64_t hash_game_state() {
    Hasher h;
    h.add(g_players);
    h.add(g_weapons);
    h.add(g_enemies);
    h.add(g_items);
    h.add(g_particles);
    h.add(g_stage_menu);
    h.add(g_option_menu);
    h.add(g_net_menu);
    h.add(g_tile_map);
    h.add(g_scene);
    h.add(g_stage);
    h.add(g_battle_type);
    h.add(g_start_lives);
    h.add(g_time_limit);
    h.add(g_respawn_y);
    h.add(g_frame);
    h.add(g_repeat_delay);
    h.add(g_option_cursor);
    h.add(g_net_cursor);
    h.add(g_title_phase);
    h.add(g_net_mode);
    h.add(g_net_handle);
    h.add(g_peer_ip);
    h.add(g_net_length);
    h.add(g_net_message);
    h.add(g_music_state);
    h.add(g_music_handle);
    h.add(g_music_loop_ms);
    h.add(g_high_scores);
    h.add(g_key_frames);
    h.add(g_pad_frames);
    h.add(g_weapon_images);
    h.add(g_enemy_images);
    h.add(g_tile_images);
    h.add(g_background_images);
    h.add(g_effect_images);
    h.add(g_character_frames);
    h.add(g_tag_images);
    h.add(g_item_images);
    h.add(g_sounds);
    // The game's random state is read through its accessor. A draw that consumed a random number
    // would change this too.
    uint32_t rand_state = game_rand_state();
    h.add(rand_state);
    return h.h;
}

// A small generator of its own, so filling the tables draws nothing from the game's.
struct Filler {
    uint64_t s;
    uint32_t next() {
        // A 64-bit linear congruential step. The top 32 bits are returned because the low bits of
        // a power-of-two modulus generator repeat with short periods.
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s >> 32);
    }
    void fill(void* data, size_t size) {
        auto* b = static_cast<unsigned char*>(data);
        // Only the low byte of each draw is kept, one draw per byte.
        for (size_t i = 0; i < size; ++i) b[i] = static_cast<unsigned char>(next());
    }
};

void set_busy_battle(int stage) {
    // Reset first, so any field not set below holds its reset value.
    reset_game_state();
    g_stage = stage;
    g_frame = 1234;
    g_time_limit = 7200;
    g_battle_type = BATTLE_FAST;
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        g_players[p].in_play = 1;
        g_players[p].lives = 3 + p;
        g_players[p].x = 100 + 140 * p;
        g_players[p].score = 12345 * p;
        g_players[p].held_weapon = p % 2 == 0 ? WEAPON_BOMB : NO_WEAPON;
    }
    for (int i = 0; i < WEAPON_SLOT_COUNT; ++i) {
        Weapon& w = g_weapons[i];
        w.exists = 1;
        w.kind = i % WEAPON_KIND_COUNT;
        // Owner cycles between free and seats, for example i = 3 free, i = 4 seat 0, i = 5 seat 1.
        w.owner = i % 3 == 0 ? WEAPON_OWNER_FREE : i % 4;
        w.fired = i % 2;
        w.x = 30 * i;
        w.y = 200;
        // The first five slots exploded 3 steps ago, young enough for their explosions to be
        // drawn.
        w.boom_frame = i < 5 ? g_frame - 3 : -100;
    }
    for (int i = 0; i < ENEMY_COUNT; ++i) {
        g_enemies[i].active = 1;
        g_enemies[i].kind = i % ENEMY_KIND_COUNT;
        // Enemy 0 enters this very step and the others 4, 8, ... steps later, so the spawn-glow
        // path is taken at many distances.
        g_enemies[i].spawn_frame = g_frame + i * 4;
    }
    for (int i = 0; i < PARTICLE_COUNT; ++i) g_particles[i].waiting = i % 2;
    for (int r = 0; r < MAP_ROWS; ++r) {
        // Cell values cycle 0 to 5 along rows and columns.
        for (int c = 0; c < MAP_ROW_CELLS; ++c) g_tile_map[r][c] = (r + c) % 6;
    }
}

TEST(PictureState, DrawingChangesNoGameState) {
    for (int stage = 0; stage < STAGE_COUNT; ++stage) {
        SCOPED_TRACE(stage);
        set_busy_battle(stage);
        // Stage 3 with a negative sign takes the upside-down drawing path.
        if (stage == 3) g_particles[0].dir = -1;
        // A fixed random state before hashing, so the check compares the same generator value each
        // stage.
        game_set_rand_state(0x12345678u);
        uint64_t before = hash_game_state();
        draw_battle();
        EXPECT_EQ(hash_game_state(), before);
        draw_tile_map();
        EXPECT_EQ(hash_game_state(), before);
    }
}

// Every table filled with random bytes, as a peer could send them, with the scalars at
// their extremes: nothing is read outside a table and no arithmetic overflows.
TEST(PictureState, GarbageTablesFromAPeerAreSafe) {
    const int32_t frames[] = {0, -1, -7, INT32_MAX, INT32_MIN, 1 << 30};
    const int32_t stages[] = {-1, 2, 3, 4, 5, 7, 9, INT32_MIN, INT32_MAX};
    const int32_t limits[] = {-1, INT32_MIN, INT32_MAX, 3600};
    // One generator across all combinations: each case gets fresh bytes, yet the whole run repeats
    // exactly.
    Filler filler{42};
    for (int32_t frame : frames) {
        for (int32_t stage : stages) {
            for (int32_t limit : limits) {
                reset_game_state();
                filler.fill(g_players, sizeof g_players);
                filler.fill(g_weapons, sizeof g_weapons);
                filler.fill(g_enemies, sizeof g_enemies);
                filler.fill(g_items, sizeof g_items);
                filler.fill(g_particles, sizeof g_particles);
                filler.fill(g_tile_map, sizeof g_tile_map);
                // Make the drawn paths likely: flags set, waiting cleared.
                for (Player& p : g_players) p.in_play = 1;
                for (Weapon& w : g_weapons) w.exists = 1;
                for (Enemy& e : g_enemies) e.active = 1, e.dead = 0;
                for (Item& it : g_items) it.hidden = 0;
                for (StageParticle& s : g_particles) s.waiting = 0;
                g_players[0].score = INT32_MAX;
                g_players[0].next_life_at = INT32_MIN;
                g_players[1].y = INT32_MIN;
                g_players[2].y = INT32_MAX;
                g_particles[1].x = INT32_MAX;
                g_particles[2].y = INT32_MIN;
                // One petal corner far beyond any reach the drawing accepts.
                g_particles[3].corners[0][0] = 1e30f;
                g_frame = frame;
                g_stage = stage;
                g_time_limit = limit;
                g_battle_type = static_cast<int32_t>(filler.next());
                uint64_t before = hash_game_state();
                draw_battle();
                // ASSERT ends the test at the first changed state, avoiding hundreds of repeated
                // failures.
                ASSERT_EQ(hash_game_state(), before);
            }
        }
    }
}

}  // namespace
