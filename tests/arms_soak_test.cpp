// Whole battles of 36,000 steps on every stage with random presses: the weapon, enemy,
// item and stage-effect rules keep their invariants at every step, and each of them
// actually runs (weapons spawn, fly, hit and explode; enemies enter; items are taken).
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "arms_fixture.h"
#include "battle/setup.h"
#include "battle/stage.h"
#include "battle/step.h"
#include "shell/counters.h"
#include "shell/random.h"

namespace {

// Each stage's battle runs this many step_battle calls; restarts inside the loop do not reset the
// count.
constexpr int ARMS_SOAK_STEPS = 36000;

// Clears the map, then lays a floor on row 14, two ledges on rows 10 and 6, six weapon spawns, a
// jump pad, a bonus area and a penalty area; column c of the layout is written at map index c + 1.
void arms_soak_layout() {
    std::memset(g_tile_map, 0, sizeof g_tile_map);
    for (int c = 0; c < MAP_COLUMNS; ++c) {
        // The floor leaves a gap wherever c % 6 == 2 (columns 2, 8, 14, 20), so bodies can fall
        // through and leave the map.
        if (c % 6 != 2) g_tile_map[14][c + 1] = TILE_BLOCK;
    }
    for (int c = 3; c < 9; ++c) g_tile_map[10][c + 1] = TILE_BLOCK;
    for (int c = 12; c < 18; ++c) g_tile_map[6][c + 1] = TILE_BLOCK;
    g_tile_map[0][3] = TILE_BLOCK;  // a block in the top row, near the left edge
    // Each pair is {column, row}: s[1] picks the row and s[0] + 1 the map index, so {0, 0} puts a
    // spawn at the top-left corner.
    const int spawns[][2] = {{5, 9}, {14, 5}, {1, 13}, {10, 13}, {19, 2}, {0, 0}};
    for (const auto& s : spawns) g_tile_map[s[1]][s[0] + 1] = TILE_WEAPON_SPAWN;
    g_tile_map[13][17] = TILE_JUMP_PAD;
    g_tile_map[13][7] = TILE_BONUS_AREA;
    g_tile_map[9][6] = TILE_PENALTY_AREA;
    // Called last, after every tile is placed.
    set_wrap_columns();
}

// Events found by comparing the state before and after each step; the checks after the loop
// require most of them to be above zero.
struct SoakCounts {
    int spawned = 0;
    int thrown = 0;
    int explosions = 0;
    int enemies_entered = 0;
    int enemies_killed_alive = 0;
    int items_taken = 0;
};

class ArmsSoak : public ::testing::TestWithParam<int> {};

TEST_P(ArmsSoak, WholeBattleKeepsTheRulesInvariants) {
    const int stage = GetParam();
    reset_game_state();
    std::memset(g_key_frames, 0, sizeof g_key_frames);
    std::memset(g_pad_frames, 0, sizeof g_pad_frames);
    arms_soak_layout();
    g_stage = stage;
    // Stage 8 battles without weapons; any other stage takes its battle type from its parity, 0 or
    // 1.
    g_battle_type = stage == 8 ? BATTLE_FAST_NO_WEAPONS : stage % 2;
    g_start_lives = 10;
    g_time_limit = -1;
    g_scene = SCENE_BATTLE;
    // The game's generator and the press generator are seeded apart per stage, so each stage
    // replays the same battle.
    game_set_rand_state(4242u + static_cast<uint32_t>(stage));
    std::mt19937 gen(77u + static_cast<unsigned>(stage));
    // Used again whenever a battle ends, so the soak keeps playing across the whole step count.
    auto start = [] {
        init_battle();
        for (Player& p : g_players) p.in_play = 1;
    };
    start();

    SoakCounts counts;
    for (int step = 0; step < ARMS_SOAK_STEPS; ++step) {
        for (int p = 0; p < PAD_COUNT; ++p) {
            for (int slot : {PAD_BUTTON2, PAD_RIGHT, PAD_LEFT}) {
                int32_t& c = g_pad_frames[p][slot];
                // A held button (counter > 0) is released with 12 % chance or its counter grows; a
                // released one is pressed with 6 % chance. A press therefore lasts about 1 / 0.12,
                // roughly 8 steps.
                c = c > 0 ? (gen() % 100 < 12 ? 0 : c + 1) : (gen() % 100 < 6 ? 1 : 0);
            }
        }
        // Copies taken before the step, so that each change the step makes to a slot can be seen.
        Weapon weapons_before[WEAPON_SLOT_COUNT];
        Enemy enemies_before[ENEMY_COUNT];
        Item items_before[ITEM_SLOT_COUNT];
        std::memcpy(weapons_before, g_weapons, sizeof g_weapons);
        std::memcpy(enemies_before, g_enemies, sizeof g_enemies);
        std::memcpy(items_before, g_items, sizeof g_items);
        // Read before the step: a weapon counts as an explosion when its boom_frame equals the
        // frame this step ran on.
        const int frame = g_frame;

        step_battle();

        for (int i = 0; i < WEAPON_SLOT_COUNT; ++i) {
            const Weapon& w = g_weapons[i];
            const Weapon& b = weapons_before[i];
            if (w.exists == 1 && b.exists == 0 && w.fired == 0) ++counts.spawned;
            if (w.fired == 1 && b.fired == 0) ++counts.thrown;
            if (w.boom_frame == frame) ++counts.explosions;
            if (w.exists == 1) {
                // A thrown weapon must belong to a player; a weapon lying on the field may also
                // carry WEAPON_OWNER_FREE, the top of its owner range.
                ASSERT_TRUE(w.fired == 1 ? w.owner >= 0 && w.owner < PLAYER_COUNT
                                         : w.owner >= 0 && w.owner <= WEAPON_OWNER_FREE)
                    << "slot " << i << " step " << step;
            }
        }
        for (int p = 0; p < PLAYER_COUNT; ++p) {
            // A player who holds something must be the owner of at least one weapon slot.
            if (g_players[p].held_weapon == NO_WEAPON) continue;
            bool owns = false;
            for (const Weapon& w : g_weapons) owns = owns || w.owner == p;
            ASSERT_TRUE(owns) << "player " << p << " holds with no slot, step " << step;
        }
        for (int i = 0; i < ENEMY_COUNT; ++i) {
            const Enemy& e = g_enemies[i];
            const Enemy& b = enemies_before[i];
            // An enemy may die but never come back within the same battle.
            ASSERT_FALSE(b.dead == 1 && e.dead == 0) << "enemy " << i << " revived";
            ASSERT_TRUE(e.x >= -16 && e.x <= 656) << "enemy " << i << " x " << e.x;
            ASSERT_EQ(e.vx, 0.0);
            if (e.active == 1 && b.active == 0) ++counts.enemies_entered;
            // Only a kill of an active enemy whose top edge (y - size) is at most 480 counts.
            if (e.dead == 1 && b.dead == 0 && b.active == 1 && e.y - e.size <= 480) {
                ++counts.enemies_killed_alive;
            }
        }
        for (int i = 0; i < ITEM_SLOT_COUNT; ++i) {
            const Item& it = g_items[i];
            ASSERT_LE(it.hidden, 1);
            ASSERT_TRUE(it.x >= -14 && it.x <= 654) << "item " << i << " x " << it.x;
            // An item counts as taken when it is hidden within -128..608 in y, so items leaving
            // far off the map are not counted.
            if (it.hidden == 1 && items_before[i].hidden == 0 && it.y >= -128 && it.y <= 608) {
                ++counts.items_taken;
            }
        }
        // On stage 3, particle 0 holds the gravity direction, which stays 1 or -1.
        if (stage == 3) {
            ASSERT_TRUE(g_particles[0].dir == 1 || g_particles[0].dir == -1);
        }
        if (stage == 7) {
            ASSERT_TRUE(g_particles[0].x >= 0 && g_particles[0].x <= 255);
        }
        if (stage == 2 || stage == 5) {
            for (const StageParticle& p : g_particles) {
                ASSERT_TRUE(p.y >= -50 && p.y <= 490) << "particle y " << p.y;
            }
        }

        // The battle restarts once two or more players are out, or once the scene has moved on
        // from the battle.
        if (count_out_players() >= 2 || g_scene != SCENE_BATTLE) {
            g_scene = SCENE_BATTLE;
            start();
        }
    }

    // Only the two weapon battle types may spawn weapons; the other types must spawn none.
    const bool weapons = g_battle_type == BATTLE_NORMAL || g_battle_type == BATTLE_FAST;
    if (weapons) {
        EXPECT_GT(counts.spawned, 0);
    } else {
        EXPECT_EQ(counts.spawned, 0);
    }
    EXPECT_GT(counts.thrown, 0);  // throws and, without spawns, the volley
    EXPECT_GT(counts.explosions, 0);
    EXPECT_GT(counts.enemies_entered, 0);
    // The turning gravity carries most enemies off the top, where they drift away
    // for good (hundreds of thousands of pixels in one battle).
    if (stage != 3) {
        EXPECT_GT(counts.enemies_killed_alive, 0);
    }
    EXPECT_GT(counts.items_taken, 0);
}

// Only the spawn steps (one draw per weapon) and the re-arming steps draw: a busy step
// at any other counter leaves the generator alone.
TEST(ArmsDraws, NoneOutsideSpawningAndRearming) {
    // Reset once; each stage below only rebuilds the battle on the same layout.
    reset_game_state();
    arms_soak_layout();
    for (int stage : {2, 3, 4, 5, 7}) {
        g_stage = stage;
        init_battle();
        for (Player& p : g_players) p.in_play = 1;
        for (Item& it : g_items) it.hidden = 0;
        for (Enemy& e : g_enemies) e.spawn_frame = 1;
        g_frame = 1;
        // Read after init_battle, so the draws made while setting up the battle are not counted.
        const uint32_t state = game_rand_state();
        // Steps with every player in play, every item shown and every enemy due from frame 1 on.
        for (int i = 0; i < 299; ++i) step_battle();
        EXPECT_EQ(game_rand_state(), state) << stage;
    }
}

// One soak per stage, 0 to STAGE_COUNT - 1.
INSTANTIATE_TEST_SUITE_P(ArmsStages, ArmsSoak, ::testing::Range(0, STAGE_COUNT));

}  // namespace
