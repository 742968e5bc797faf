// Movement with tile collision: the probe, the move's landing, ceiling, jump-pad, wall,
// ground and score-area rules, and the enemy point test.
#include <gtest/gtest.h>

#include "battle/collision.h"
#include "battle_fixture.h"

namespace {

class BattleCollision : public BattleFixture {
   protected:
    // Turns stage 3's gravity over (or back).
    static void set_reversed(bool reversed) {
        g_stage = reversed ? 3 : 0;
        g_particles[0].dir = reversed ? -1 : 1;
    }
};

struct VerticalCase {
    const char* name;
    bool reversed;
    int block_row;
    int32_t y;
    double dy;
    double vy;
    int32_t want_y;
    double want_vy;
    uint8_t want_airborne;
};

// A body of size 28 at x 100 (columns 2 and 3) moving vertically next to a row of blocks.
TEST_F(BattleCollision, VerticalMoves) {
    const VerticalCase cases[] = {
        // Falls onto row 4 (pixels 128-159): dy shortened to 13, lands with vy 0.
        {"landing", false, 4, 100, 20.0, 6.0, 113, 0.0, 0},
        {"landing reversed bounces", true, 4, 100, 20.0, 6.0, 113, 6.0 * -0.15, 1},
        // Rises under row 2 (pixels 64-95): dy becomes -1, one free pixel row stays above.
        {"ceiling bounces", false, 2, 112, -5.0, -5.0, 111, -5.0 * -0.15, 1},
        {"ceiling reversed lands", true, 2, 112, -5.0, -5.0, 111, 0.0, 0},
        // Resting on row 4 with the bottom edge on pixel row 127.
        {"resting small dy", false, 4, 113, 0.17, 0.17, 113, 0.17, 0},
        {"resting dy 1.02", false, 4, 113, 1.02, 1.02, 113, 0.0, 0},
        {"free fall", false, 10, 100, 7.9, 7.9, 107, 7.9, 1},
    };
    for (const VerticalCase& c : cases) {
        SCOPED_TRACE(c.name);
        battle_clear_map();
        set_reversed(c.reversed);
        battle_set_row(c.block_row, TILE_BLOCK);
        int32_t x = 100, y = c.y;
        double vy = c.vy, vx = 0;
        uint8_t airborne = 1, facing = 1;
        move_with_collision(x, y, vy, vx, 28, airborne, facing, 0.0, c.dy);
        EXPECT_EQ(x, 100);
        EXPECT_EQ(y, c.want_y);
        EXPECT_DOUBLE_EQ(vy, c.want_vy);
        EXPECT_EQ(airborne, c.want_airborne);
    }
}

TEST_F(BattleCollision, ProbeShortensOnlyInBlocks) {
    battle_set_cell(3, 4, TILE_BLOCK);
    struct ProbeCase {
        double x0, y0, sx, sy;
        int want;
        double want_sx, want_sy;
    } cases[] = {
        {100, 114, 0, 20, PROBE_FLOOR, 0, 13},
        {100, 170, 0, -20, PROBE_CEILING, 0, 160 - 170 + 1},
        {80, 140, 20, 0, PROBE_WALL_RIGHT, 96 - 80 - 1, 0},
        {140, 140, -20, 0, PROBE_WALL_LEFT, 128 - 140 + 1, 0},
        {100, 140, 0, 0, PROBE_CEILING, 0, 0},
        // Vertical displacement wins over horizontal.
        {80, 120, 20, 10, PROBE_FLOOR, 20, 128 - 120 - 1},
        {100, 20, 0, 5, PROBE_NONE, 0, 5},
    };
    for (const ProbeCase& c : cases) {
        double sx = c.sx, sy = c.sy;
        EXPECT_EQ(probe_tile(c.x0, c.y0, sx, sy), c.want) << c.x0 << "," << c.y0;
        EXPECT_DOUBLE_EQ(sx, c.want_sx);
        EXPECT_DOUBLE_EQ(sy, c.want_sy);
    }
    const int32_t kinds[] = {TILE_JUMP_PAD, TILE_BONUS_AREA, TILE_PENALTY_AREA, TILE_WEAPON_SPAWN,
                             77};
    const int wants[] = {PROBE_JUMP_PAD, PROBE_BONUS_AREA, PROBE_PENALTY_AREA, PROBE_NONE,
                         PROBE_NONE};
    for (int i = 0; i < 5; ++i) {
        battle_set_cell(5, 5, kinds[i]);
        double sx = 0, sy = 3;
        EXPECT_EQ(probe_tile(170, 170, sx, sy), wants[i]);
        EXPECT_DOUBLE_EQ(sy, 3);
    }
}

TEST_F(BattleCollision, JumpPadLaunchesOnlyAMovingBody) {
    battle_set_row(3, TILE_JUMP_PAD);  // pixels 96-127; the feet of a body at y 100 reach it
    for (bool reversed : {false, true}) {
        set_reversed(reversed);
        int32_t x = 100, y = 100;
        double vy = 2.0, vx = 0;
        uint8_t airborne = 1, facing = 0;
        move_with_collision(x, y, vy, vx, 28, airborne, facing, 0.0, 2.0);
        EXPECT_DOUBLE_EQ(vy, -10.5);
        EXPECT_EQ(y, 102);
        vy = 0.0;
        move_with_collision(x, y, vy, vx, 28, airborne, facing, 0.0, 0.0);
        EXPECT_DOUBLE_EQ(vy, 0.0);
    }
}

struct WallCase {
    const char* name;
    int block_column;
    double dx;
    uint8_t airborne;
    int32_t want_x;
    double want_vx_factor;  // new vx / old vx
    uint8_t want_facing;
};

TEST_F(BattleCollision, Walls) {
    const WallCase cases[] = {
        // Column 4 is pixels 128-159: the right edge stops on pixel 127.
        {"right, airborne bounces", 4, 20.0, 1, 113, -0.98, 0},
        {"right, grounded stops", 4, 20.0, 0, 113, 0.0, 1},
        // Column 1 is pixels 32-63: one free pixel column (64) stays at the left edge.
        {"left, airborne bounces", 1, -30.0, 1, 79, -0.98, 1},
        {"left, grounded stops", 1, -30.0, 0, 79, 0.0, 0},
    };
    for (const WallCase& c : cases) {
        SCOPED_TRACE(c.name);
        battle_clear_map();
        for (int r = 0; r < MAP_ROWS; ++r) battle_set_cell(c.block_column, r, TILE_BLOCK);
        int32_t x = 100, y = 200;
        double vy = 0, vx = c.dx;
        uint8_t airborne = c.airborne;
        uint8_t facing = c.dx > 0 ? 1 : 0;
        move_with_collision(x, y, vy, vx, 28, airborne, facing, c.dx, 0.0);
        EXPECT_EQ(x, c.want_x);
        EXPECT_EQ(y, 200);
        EXPECT_DOUBLE_EQ(vx, c.dx * c.want_vx_factor);
        EXPECT_EQ(facing, c.want_facing);
    }
}

TEST_F(BattleCollision, GroundTestUnderBothGravities) {
    struct GroundCase {
        bool reversed;
        int block_row;
        int32_t y;
        uint8_t want;
    } cases[] = {
        {false, 4, 113, 0},   // row trunc(113 + 15) / 32 = 4
        {false, 4, 112, 1},   // one pixel above: row trunc(127) / 32 = 3
        {true, 4, 113, 1},    // looks above the head: row trunc(113 - 16) / 32 = 3
        {true, 2, 111, 0},    // trunc(111 - 16) / 32 = 2: two pixels beyond the top edge
        {true, 2, 112, 1},    // trunc(96) / 32 = 3
        {false, 14, 500, 1},  // below the map
    };
    for (const GroundCase& c : cases) {
        battle_clear_map();
        set_reversed(c.reversed);
        battle_set_row(c.block_row, TILE_BLOCK);
        int32_t x = 300, y = c.y;
        double vy = 0, vx = 0;
        uint8_t airborne = 7, facing = 0;
        move_with_collision(x, y, vy, vx, 28, airborne, facing, 0.0, 0.0);
        EXPECT_EQ(airborne, c.want) << "reversed " << c.reversed << " y " << c.y;
    }
    // A single block under one foot is enough: x - 14 and x + 14 are tested.
    battle_clear_map();
    set_reversed(false);
    battle_set_cell(10, 4, TILE_BLOCK);  // pixels 320-351
    int32_t x = 306, y = 113;
    double vy = 0, vx = 0;
    uint8_t airborne = 1, facing = 0;
    move_with_collision(x, y, vy, vx, 28, airborne, facing, 0.0, 0.0);
    EXPECT_EQ(airborne, 0);
    x = 305;
    move_with_collision(x, y, vy, vx, 28, airborne, facing, 0.0, 0.0);
    EXPECT_EQ(airborne, 1);
}

struct AreaCase {
    const char* name;
    int32_t tile;
    int frame;
    double vy;
    int32_t want_delta;
};

// A player whose feet stand in a row of score areas (row 4, the feet at y 114 + dy).
TEST_F(BattleCollision, ScoreAreas) {
    const AreaCase cases[] = {
        {"bonus, both feet", TILE_BONUS_AREA, 10, 0.5, 20},
        {"bonus, not a fifth step", TILE_BONUS_AREA, 11, 0.5, 0},
        {"bonus, vy 0", TILE_BONUS_AREA, 10, 0.0, 0},
        {"penalty, both feet", TILE_PENALTY_AREA, 0, -0.3, -20},
    };
    for (const AreaCase& c : cases) {
        SCOPED_TRACE(c.name);
        battle_clear_map();
        battle_set_row(3, c.tile);
        g_frame = c.frame;
        place_player(1, 100, 100);
        g_players[1].score = 500;
        g_players[1].vy = c.vy;
        Player& p = g_players[1];
        move_with_collision(p.x, p.y, p.vy, p.vx, 28, p.airborne, p.facing, 0.0, 0.0);
        EXPECT_EQ(g_players[1].score, 500 + c.want_delta);
    }
}

TEST_F(BattleCollision, ScoreAreaTargetIsThePlayerStandingThere) {
    battle_set_row(3, TILE_BONUS_AREA);
    g_frame = 5;
    place_player(0, 100, 100);
    place_player(2, 100, 100);
    g_players[0].facing = 1;
    g_players[2].facing = 1;
    // A body that is no player: nobody scores.
    int32_t x = 100, y = 100;
    double vy = 1, vx = 0;
    uint8_t airborne = 1, facing = 0;
    move_with_collision(x, y, vy, vx, 28, airborne, facing, 0.0, 0.0);
    EXPECT_EQ(g_players[0].score, 0);
    EXPECT_EQ(g_players[2].score, 0);
    // Same x, y and facing as slots 0 and 2: the higher slot gets the points.
    facing = 1;
    move_with_collision(x, y, vy, vx, 28, airborne, facing, 0.0, 0.0);
    EXPECT_EQ(g_players[0].score, 0);
    EXPECT_EQ(g_players[2].score, 20);
}

TEST_F(BattleCollision, PointHitsEnemyBox) {
    place_enemy(3, 100, 100);
    struct PointCase {
        double px, py, d;
        int32_t want;
    } cases[] = {
        {85, 115, 0, 4},     {115, 100, 0, 0},  {100, 85, 0, 0},  {100, 115, 0, 4},
        {114.9, 85.1, 0, 4}, {100, 80, 12, 4},  {100, 80, 10, 0},  // half the step on
        {100, 116, 0, 0},    {84.9, 100, 0, 0},
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(point_hits_enemy(c.px, c.py, c.d), c.want) << c.px << "," << c.py;
    }
    // The first present enemy wins; absent and dead ones are skipped.
    place_enemy(1, 100, 100);
    EXPECT_EQ(point_hits_enemy(100, 100, 0), 2);
    g_enemies[1].dead = 1;
    EXPECT_EQ(point_hits_enemy(100, 100, 0), 4);
    g_enemies[3].active = 0;
    EXPECT_EQ(point_hits_enemy(100, 100, 0), 0);
}

TEST_F(BattleCollision, EnemyContactUsesTheMovedBody) {
    place_enemy(0, 200, 200);
    int32_t x = 150, y = 200;
    double vy = 0, vx = 0;
    uint8_t airborne = 1, facing = 1;
    EXPECT_EQ(move_with_collision(x, y, vy, vx, 28, airborne, facing, 0.0, 0.0), 0);
    // Moved 20 right the right corners (184) stop just short of the box (185-214).
    EXPECT_EQ(move_with_collision(x, y, vy, vx, 28, airborne, facing, 20.0, 0.0), 0);
    EXPECT_EQ(x, 170);
    EXPECT_EQ(move_with_collision(x, y, vy, vx, 28, airborne, facing, 1.0, 0.0), 1);

    // Landing: the test takes half of the shortened step below the feet, not of the whole.
    // Falling 20 onto row 4 shortens dy to 13: the feet (127) test 133.5, which an enemy
    // whose box starts below 134 does not reach; half of 20 (137) would.
    battle_set_row(4, TILE_BLOCK);
    g_enemies[0] = Enemy{};
    place_enemy(1, 100, 149);  // box 134 < y <= 164
    x = 100;
    y = 100;
    EXPECT_EQ(move_with_collision(x, y, vy, vx, 28, airborne, facing, 0.0, 20.0), 0);
    EXPECT_EQ(y, 113);
    g_enemies[1].y = 148;  // box from 133: now the feet are in it
    y = 100;
    EXPECT_EQ(move_with_collision(x, y, vy, vx, 28, airborne, facing, 0.0, 20.0), 1);
}

// The sideways probes are made at the height after the vertical move, and the ground
// test under the position after both.
TEST_F(BattleCollision, LaterTestsUseTheMovedBody) {
    // A wall block in column 4 (pixels 128-159), row 4 only (pixels 128-159). Falling 20
    // from y 100 brings the right edge down to 134, into the block's row: the move right
    // stops at pixel 127. At the old height (bottom edge 114) it would pass.
    battle_set_cell(4, 4, TILE_BLOCK);
    int32_t x = 100, y = 100;
    double vy = 20.0, vx = 20.0;
    uint8_t airborne = 1, facing = 1;
    move_with_collision(x, y, vy, vx, 28, airborne, facing, 20.0, 20.0);
    EXPECT_EQ(y, 120);
    EXPECT_EQ(x, 113);
    EXPECT_DOUBLE_EQ(vx, 20.0 * -0.98);
    EXPECT_EQ(facing, 0);

    // Walking off a one-block ledge (column 3, pixels 96-127, row 4): 45 to the right
    // both feet are over column 4, and the body is in the air.
    battle_clear_map();
    battle_set_cell(3, 4, TILE_BLOCK);
    x = 100;
    y = 113;
    vy = 0;
    vx = 45.0;
    airborne = 0;
    move_with_collision(x, y, vy, vx, 28, airborne, facing, 45.0, 0.0);
    EXPECT_EQ(x, 145);
    EXPECT_EQ(airborne, 1);
}

// Every probe of a move sees the displacement as the probes before it left it: a long
// step onto uneven blocks stops at the nearer one, also when only a later corner meets it.
TEST_F(BattleCollision, ProbesShareTheShortenedDisplacement) {
    // Falling 50 from y 100: the left foot (column 2) first meets row 5, which shortens
    // the fall to 45; with that, the right foot (column 3) meets row 4 and stops at 127.
    battle_set_cell(2, 5, TILE_BLOCK);
    battle_set_cell(3, 4, TILE_BLOCK);
    int32_t x = 100, y = 100;
    double vy = 50.0, vx = 0;
    uint8_t airborne = 1, facing = 1;
    move_with_collision(x, y, vy, vx, 28, airborne, facing, 0.0, 50.0);
    EXPECT_EQ(y, 113);
    EXPECT_DOUBLE_EQ(vy, 0.0);
    EXPECT_EQ(airborne, 0);

    // Running 50 right at y 200 (rows 5 and 6): the bottom-right corner meets column 5 in
    // row 6, which shortens the run to 45; the top-right corner then meets column 4 in row 5.
    battle_clear_map();
    battle_set_cell(5, 6, TILE_BLOCK);
    battle_set_cell(4, 5, TILE_BLOCK);
    x = 100;
    y = 200;
    vy = 0;
    vx = 50.0;
    move_with_collision(x, y, vy, vx, 28, airborne, facing, 50.0, 0.0);
    EXPECT_EQ(x, 113);
}

TEST_F(BattleCollision, HugeDisplacementsStayDefined) {
    battle_set_row(14, TILE_BLOCK);
    int32_t x = 2147483000, y = -2147483000;
    double vy = 0, vx = 0;
    uint8_t airborne = 1, facing = 1;
    move_with_collision(x, y, vy, vx, 28, airborne, facing, 1e300, -1e300);
    EXPECT_EQ(x, INT32_MAX);
    EXPECT_EQ(y, INT32_MIN);
    EXPECT_EQ(trunc_to_int32(-2.9), -2);
    EXPECT_EQ(trunc_to_int32(0.0 / 0.0), 0);
}

}  // namespace
