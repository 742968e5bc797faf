// Battle set-up: starting values, the number and order of random draws per stage and
// battle type, and the enemy placement with its bound.
#include <gtest/gtest.h>

#include "battle/setup.h"
#include "battle/stage.h"
#include "battle_fixture.h"

namespace {

// Adds nothing to the shared fixture, so each test starts from its clean state: an empty map,
// generator state 12345 and frame 1.
class BattleSetup : public BattleFixture {};

// A replica of the game's generator, to predict draws.
struct Draws {
    // The generator's 32-bit state. next() advances it with the same multiply-add as
    // battle_count_draws, wrapping mod 2^32. It returns bits 16 to 30, a value from 0 to 32767.
    uint32_t state;
    int next() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

// The expected count is 20 enemies at five draws each, five items at six draws (seven in the two
// no-weapon types), and 150 particles at the stage's per-particle count. For example, stage 2 in a
// normal battle gives 100 + 30 + 750 = 880.
TEST_F(BattleSetup, DrawsPerStageAndBattleType) {
    const int particle_draws[STAGE_COUNT] = {3, 3, 5, 4, 4, 5, 3, 4, 3};
    for (int type = BATTLE_NORMAL; type <= BATTLE_FAST_NO_WEAPONS; ++type) {
        for (int stage = 0; stage < STAGE_COUNT; ++stage) {
            g_stage = stage;
            g_battle_type = type;
            const uint32_t start = 777u + stage;
            game_set_rand_state(start);
            // The fixture's map is empty and nothing clears it here, so no enemy needs a second
            // x,y pair.
            init_battle();  // empty map: every enemy is placed at its first try
            const bool no_weapons = type == BATTLE_NO_WEAPONS || type == BATTLE_FAST_NO_WEAPONS;
            const int want = 20 * 5 + 5 * (no_weapons ? 7 : 6) + 150 * particle_draws[stage];
            EXPECT_EQ(battle_count_draws(start, game_rand_state()), want)
                << "stage " << stage << " type " << type;
        }
    }
}

// Leaves values as a previous battle would, then checks which ones init_battle resets and which it
// keeps. Stage 2 respawns at height 0 and stage 7 at 192; every other stage respawns at 160.
TEST_F(BattleSetup, PlayersWeaponsAndRespawnHeight) {
    const int32_t respawn[STAGE_COUNT] = {160, 160, 0, 160, 160, 160, 160, 192, 160};
    for (int stage = 0; stage < STAGE_COUNT; ++stage) {
        g_stage = stage;
        g_start_lives = 3;
        g_frame = 99;
        g_players[1].facing = 1;
        g_players[2].in_play = 1;
        g_players[3].remote = 1;
        g_players[0].score = 5000;
        g_weapons[4].exists = 1;
        g_weapons[4].angle = 1.5;
        init_battle();
        // The frame counter goes back to 0, even though the fixture set it to 1 and this test set
        // it to 99.
        EXPECT_EQ(g_frame, 0);
        EXPECT_EQ(g_respawn_y, respawn[stage]);
        for (const Player& p : g_players) {
            EXPECT_EQ(p.x, 320);
            EXPECT_EQ(p.y, respawn[stage]);
            EXPECT_EQ(p.lives, 3);  // joined or not
            EXPECT_EQ(p.score, 0);
            EXPECT_EQ(p.next_life_at, 1);
            EXPECT_EQ(p.invincible, 1);
            EXPECT_EQ(p.invincible_until, 180);
            EXPECT_EQ(p.held_weapon, NO_WEAPON);
            EXPECT_EQ(p.swap_until, -16);
        }
        EXPECT_EQ(g_players[1].facing, 1);  // kept from the last battle
        EXPECT_EQ(g_players[2].in_play, 1);
        EXPECT_EQ(g_players[3].remote, 1);
        EXPECT_EQ(g_weapons[4].exists, 0);
        EXPECT_EQ(g_weapons[4].boom_frame, -16);
        EXPECT_EQ(g_weapons[4].angle, 1.5);  // the slot keeps its heading
    }
}

// Replays the generator in step with init_battle. Each enemy takes five draws in order: x, y,
// kind, dir and spawn frame. With x = draw % 576 + 32, x falls between 32 and 607.
TEST_F(BattleSetup, DrawOrderOfEnemiesAndItems) {
    g_stage = 0;
    g_battle_type = BATTLE_NO_WEAPONS;
    game_set_rand_state(4242);
    Draws d{4242};
    init_battle();
    for (const Enemy& e : g_enemies) {
        EXPECT_EQ(e.x, d.next() % 576 + 32);
        EXPECT_EQ(e.y, d.next() % 416 + 32);
        EXPECT_EQ(e.kind, d.next() % 3);
        EXPECT_EQ(e.dir, d.next() % 2);
        EXPECT_EQ(e.spawn_frame, d.next() % 36150 + 100);
        const int32_t points[3] = {600, 1500, 1200};
        EXPECT_EQ(e.points, points[e.kind]);
        EXPECT_EQ(e.size, 30);
        EXPECT_EQ(e.active, 0);
        EXPECT_EQ(e.dead, 0);
    }
    // Without weapons, each item still takes seven draws. The first two are spent even though
    // their results are overwritten, which keeps the later draws aligned. The halved appear_frame
    // lies between 0 and 749.
    for (const Item& it : g_items) {
        d.next();  // the kind, replaced in this battle type
        d.next();  // the first appearance step, replaced too
        EXPECT_EQ(it.x, d.next() % 640);
        EXPECT_EQ(it.rise, d.next() % 2 + 1);
        EXPECT_EQ(it.sway_amp, d.next() % 6 + 4);
        EXPECT_EQ(it.sway_phase, d.next() % 60);
        EXPECT_EQ(it.appear_frame, d.next() % 1500 / 2);
        EXPECT_EQ(it.kind, ITEM_ALL_WEAPONS);
        EXPECT_EQ(it.hidden, 1);
        EXPECT_EQ(it.y, 512);
    }
}

TEST_F(BattleSetup, ItemKindsInANormalBattle) {
    g_battle_type = BATTLE_NORMAL;
    Draws d{31337};
    game_set_rand_state(31337);
    // Skips the enemies' 20 × 5 draws to reach the first item draw.
    for (int i = 0; i < 20; ++i) d.next(), d.next(), d.next(), d.next(), d.next();
    init_battle();
    for (const Item& it : g_items) {
        // Three of the five outcomes are real kinds, and 3 or 4 both become ITEM_ALL_WEAPONS. A
        // draw of 17 gives 17 % 5 = 2, so kind 2; a draw of 9 gives 4, so all weapons.
        const int k = d.next() % 5;
        EXPECT_EQ(it.kind, k <= 2 ? k : ITEM_ALL_WEAPONS);
        EXPECT_EQ(it.appear_frame, d.next() % 1500);
        // Advances over the item's four later draws (x, rise, sway amplitude and phase), which
        // this test does not check.
        for (int j = 0; j < 4; ++j) d.next();
    }
}

TEST_F(BattleSetup, StageParticles) {
    // Stage 2: petals start as flat squares again, whatever the last battle left.
    g_particles[10].corners[2][2] = 5.0f;
    g_particles[10].x = -77;
    g_stage = 2;
    init_battle();
    const float square[4][3] = {{-16, -16, 0}, {16, -16, 0}, {16, 16, 0}, {-16, 16, 0}};
    // Every petal is reset to the same 32-pixel square. Its x lies in 0..639 and its wake frame in
    // 30..1229, a span of 1200 frames.
    for (const StageParticle& p : g_particles) {
        for (int c = 0; c < 4; ++c) {
            for (int k = 0; k < 3; ++k) EXPECT_EQ(p.corners[c][k], square[c][k]);
        }
        EXPECT_GE(p.x, 0);
        EXPECT_LT(p.x, 640);
        EXPECT_GE(p.param, -1);
        EXPECT_LE(p.param, 1);
        EXPECT_GE(p.wake_frame, 30);
        EXPECT_LE(p.wake_frame, 1229);
        EXPECT_EQ(p.waiting, 1);
        EXPECT_EQ(p.y, 0);
        EXPECT_EQ(p.fall, 1.0);
    }
    // Stage 3: every gravity sign starts reversed.
    g_stage = 3;
    init_battle();
    for (const StageParticle& p : g_particles) {
        EXPECT_EQ(p.dir, -1);
        EXPECT_GE(p.param, 8);
        EXPECT_LE(p.param, 11);
    }
    // Stage 7 starts at full light; stage 0 keeps x and draws no parameter.
    g_stage = 7;
    init_battle();
    EXPECT_EQ(g_particles[0].x, 255);
    g_particles[3].x = 4321;
    g_stage = 0;
    init_battle();
    EXPECT_EQ(g_particles[3].x, 4321);
    EXPECT_EQ(g_particles[3].param, 0);
}

// Leaves two 3 × 3 pockets of non-block cells, at columns 4-6 and 12-14 in rows 3-5. A 30-pixel
// enemy can fit only there.
TEST_F(BattleSetup, EnemiesAreNeverPlacedInBlocks) {
    // Blocks everywhere but a few pockets, so that many tries are needed.
    for (int r = 0; r < MAP_ROWS; ++r) battle_set_row(r, TILE_BLOCK);
    for (int r = 3; r <= 5; ++r) {
        for (int c = 4; c <= 6; ++c) battle_set_cell(c, r, TILE_JUMP_PAD);
        for (int c = 12; c <= 14; ++c) battle_set_cell(c, r, TILE_WEAPON_SPAWN);
    }
    set_wrap_columns();
    init_battle();
    for (const Enemy& e : g_enemies) {
        EXPECT_EQ(e.dead, 0);
        // Probes the four corners of the enemy's square, 15 pixels from its centre, through
        // tile_at.
        for (int sx : {-15, 15}) {
            for (int sy : {-15, 15}) EXPECT_NE(tile_at(e.x + sx, e.y + sy), TILE_BLOCK);
        }
    }
}

// With no free cell, each enemy uses up its tries and is left dead and inactive. Its kind, dir and
// spawn frame are still drawn afterwards.
TEST_F(BattleSetup, AStageWithoutRoomGivesUpOnItsEnemies) {
    for (int r = 0; r < MAP_ROWS; ++r) battle_set_row(r, TILE_BLOCK);
    const uint32_t start = 99;
    game_set_rand_state(start);
    g_stage = 1;
    init_battle();
    for (const Enemy& e : g_enemies) {
        EXPECT_EQ(e.dead, 1);
        EXPECT_EQ(e.active, 0);
        EXPECT_GE(e.kind, 0);
        EXPECT_LT(e.kind, 3);
    }
    // Each try costs two draws (x and y), plus three more per enemy. The items take 30 draws, as
    // in a type with weapons, and stage 1's particles take 150 × 3.
    const int want = 20 * (2 * SETUP_ENEMY_PLACEMENT_TRIES + 3) + 30 + 150 * 3;
    EXPECT_EQ(battle_count_draws(start, game_rand_state(), 1000000), want);
}

}  // namespace
