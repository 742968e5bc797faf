// Weapon ownership, spawning, pick-up and the flight of the six kinds.
#include <gtest/gtest.h>

#include <cmath>

#include "arms_fixture.h"
#include "battle/battle_steps.h"
#include "battle/weapon_rules.h"
#include "shell/random.h"

namespace {

class ArmsFlight : public ::testing::Test {
   protected:
    void SetUp() override { arms_reset_battle(); }

    // Steps the weapon phase's slot loop until the slot goes out of use; returns the
    // step of the flight in which it did (0 when it still flies after max_steps).
    int fly_until_gone(int slot, int max_steps) {
        for (int step = 1; step <= max_steps; ++step) {
            ++g_frame;
            weapons_into_gravity_terms();
            step_weapon_slots();
            if (g_weapons[slot].exists == 0) return step;
        }
        return 0;
    }
};

struct SlowingCase {
    int kind;
    double speed;
    uint8_t dir;
    int vanish_step;
};

class ArmsSlowing : public ArmsFlight, public ::testing::WithParamInterface<SlowingCase> {};

// A drop shot slides along a floor, a lance flies level; both vanish when their
// horizontal speed truncates to 0. The lance's path, wrapping included, is 870 pixels.
TEST_P(ArmsSlowing, VanishesWhenSpeedTruncatesToZero) {
    const SlowingCase c = GetParam();
    arms_players_leave();
    arms_floor();
    Weapon& w = arms_flying(0, c.kind, 0, 320, c.kind == WEAPON_DROP_SHOT ? 433 : 240, c.dir);
    w.vx = c.dir == 1 ? c.speed : -c.speed;
    int travelled = 0;
    int step = 0;
    while (w.exists == 1 && step < 1000) {
        const int before = w.x;
        ++step;
        ++g_frame;
        step_weapon_slots();
        int moved = w.x - before;
        if (moved > 300) moved -= 672;
        if (moved < -300) moved += 672;
        travelled += moved;
    }
    EXPECT_EQ(step, c.vanish_step);
    if (c.kind == WEAPON_LANCE) {
        EXPECT_EQ(std::abs(travelled), 870);
        EXPECT_EQ(w.y, 240);
    }
}

INSTANTIATE_TEST_SUITE_P(ArmsKinds, ArmsSlowing,
                         ::testing::Values(SlowingCase{WEAPON_DROP_SHOT, 10, 1, 226},
                                           SlowingCase{WEAPON_DROP_SHOT, 10, 0, 226},
                                           SlowingCase{WEAPON_LANCE, 15, 1, 117},
                                           SlowingCase{WEAPON_LANCE, 15, 0, 117}));

TEST_F(ArmsFlight, DropShotBouncesOffAWallAtNinetyEightPercent) {
    arms_players_leave();
    arms_floor();
    g_tile_map[13][12] = TILE_BLOCK;  // screen column 11, x 352-383
    Weapon& w = arms_flying(0, WEAPON_DROP_SHOT, 0, 320, 433, 1);
    w.vx = 10;
    ++g_frame;
    step_weapon_slots();  // 320 + 9 (9.96 truncated): the right edge at 343 stays clear
    ++g_frame;
    step_weapon_slots();  // the wall stops it at 337 and turns it back
    EXPECT_EQ(w.x, 337);
    EXPECT_EQ(w.dir, 0);
    EXPECT_DOUBLE_EQ(w.vx, (10 - 0.08) * -0.98);
    EXPECT_EQ(w.exists, 1);
}

TEST_F(ArmsFlight, LobbedKindsAndRocketMoveByTheirRules) {
    arms_players_leave();
    Weapon& arc = arms_flying(0, WEAPON_ARC_SHOT, 0, 100, 200, 0);
    arc.vy = -7;
    Weapon& bomb = arms_flying(1, WEAPON_BOMB, 0, 300, 200, 1);
    bomb.vy = -3;
    Weapon& rocket = arms_flying(2, WEAPON_ROCKET, 0, 500, 300, 1);
    step_weapon_slots();
    EXPECT_EQ(arc.x, 97);
    EXPECT_EQ(arc.y, 194);  // -6.83 truncated
    EXPECT_EQ(bomb.x, 304);
    EXPECT_EQ(bomb.y, 198);    // -2.83 truncated
    EXPECT_EQ(rocket.y, 300);  // 0.34 truncates to 0
    EXPECT_EQ(rocket.x, 500);
    for (int i = 0; i < 2; ++i) step_weapon_slots();
    EXPECT_EQ(rocket.y, 299);  // 1.02 after three steps
    EXPECT_DOUBLE_EQ(rocket.dy, rocket.vy);
}

TEST_F(ArmsFlight, GravityReversedTurnsLobbedWeaponsAndRocketOver) {
    arms_players_leave();
    g_stage = 3;
    g_particles[0].dir = -1;
    g_particles[0].param = 8;
    Weapon& arc = arms_flying(0, WEAPON_ARC_SHOT, 0, 100, 200, 1);
    arc.vy = 7;  // as thrown while reversed
    Weapon& rocket = arms_flying(1, WEAPON_ROCKET, 0, 300, 200, 1);
    rocket.vy = -3;  // screen terms: rising on the screen means against the turned gravity
    weapons_into_gravity_terms();
    step_weapon_slots();
    EXPECT_DOUBLE_EQ(arc.vy, 7 - 0.17);
    EXPECT_EQ(arc.y, 206);
    EXPECT_DOUBLE_EQ(rocket.vy, -(3 + 0.34));
    EXPECT_EQ(rocket.y, 203);  // travels down the screen
}

TEST_F(ArmsFlight, EndOfFlightLinesAndWrap) {
    arms_players_leave();
    struct Case {
        int x, y;
        bool gone;
        int wrapped_x;
    };
    const Case cases[] = {{100, 512, false, 100}, {100, 513, true, 100},  {100, -160, false, 100},
                          {100, -161, true, 100}, {657, 200, false, -15}, {656, 200, false, 656},
                          {-17, 200, false, 655}, {-16, 200, false, -16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        arms_reset_battle();
        arms_players_leave();
        // An arc shot with a speed that leaves it where it is this step.
        Weapon& w = arms_flying(0, WEAPON_ARC_SHOT, 0, c.x, c.y, 1);
        w.x -= 3;
        w.vy = -0.17;
        w.angle = 1.0;
        step_weapon_slots();
        EXPECT_EQ(w.exists, c.gone ? 0 : 1);
        EXPECT_EQ(w.x, c.wrapped_x);
        EXPECT_DOUBLE_EQ(w.angle, c.gone ? 0.0 : 1.0);
    }
}

// The homing weapon's target: the nearest present enemy or other live player, enemies
// before players and lower indexes first on a tie.
TEST_F(ArmsFlight, HomingTargetOrder) {
    struct Case {
        const char* name;
        void (*arrange)();
        double angle;
    };
    const double kUnchanged = 0.5;
    const Case cases[] = {
        {"no candidate keeps the heading", [] { arms_players_leave(); }, kUnchanged},
        {"enemy beats player at the same distance",
         [] {
             arms_players_leave();
             g_players[1] = {};
             g_players[1].x = 300;
             g_players[1].y = 250;
             g_players[1].lives = 1;
             g_players[1].in_play = 1;
             arms_present_enemy(5, 350, 200);
         },
         0.0},
        {"lower enemy index wins a tie",
         [] {
             arms_players_leave();
             arms_present_enemy(7, 300, 250);
             arms_present_enemy(3, 250, 200);
         },
         M_PI},
        {"nearer wins over lower index",
         [] {
             arms_players_leave();
             arms_present_enemy(0, 300, 260);
             arms_present_enemy(9, 300, 150);
         },
         -M_PI / 2},
        {"waiting and dead enemies are not targets",
         [] {
             arms_players_leave();
             arms_present_enemy(0, 310, 200).dead = 1;
             arms_present_enemy(1, 290, 200).active = 0;
             arms_present_enemy(2, 300, 300);
         },
         M_PI / 2},
        {"owner, out and unjoined players are not targets; invincible ones are",
         [] {
             g_players[0].x = 301;  // the owner, right next to it
             g_players[0].y = 200;
             g_players[1].x = 305;
             g_players[1].y = 200;
             g_players[1].lives = 0;
             g_players[2].x = 300;
             g_players[2].y = 195;
             g_players[2].in_play = 0;
             g_players[3].x = 300;
             g_players[3].y = 400;
             g_players[3].invincible = 1;
         },
         M_PI / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arms_reset_battle();
        c.arrange();
        Weapon& w = arms_flying(0, WEAPON_HOMING, 0, 300, 200);
        w.angle = kUnchanged;
        retarget_homing_weapon(0);
        EXPECT_NEAR(w.angle, c.angle, 1e-12);
    }
}

// Under turned gravity bodies that leave the top drift away for good; a whole battle
// carries them past a million pixels, whose squared distance needs 64 bits.
TEST_F(ArmsFlight, HomingMeasuresFarOffTargets) {
    arms_players_leave();
    arms_present_enemy(0, 300, -1100000);
    arms_present_enemy(1, 300, -1000000);
    Weapon& w = arms_flying(0, WEAPON_HOMING, 0, 300, 200);
    retarget_homing_weapon(0);
    EXPECT_DOUBLE_EQ(w.angle, -M_PI / 2);
    g_enemies[1].y = 1100000;  // below now, and 400 pixels nearer than enemy 0
    retarget_homing_weapon(0);
    EXPECT_DOUBLE_EQ(w.angle, M_PI / 2);
}

TEST_F(ArmsFlight, HomingWithoutTargetGoesStraightAndSpeedsUpTo10Point5) {
    arms_players_leave();
    Weapon& w = arms_flying(0, WEAPON_HOMING, 0, 500, 200, 0);
    for (int i = 0; i < 10; ++i) step_weapon_slots();
    EXPECT_EQ(w.x, 400);
    EXPECT_EQ(w.y, 200);
    EXPECT_DOUBLE_EQ(w.vx, 10.5);
    EXPECT_DOUBLE_EQ(w.vy, 0.0);
}

TEST_F(ArmsFlight, HomingTargetLevelToTheRightGoesTheThrowWay) {
    arms_players_leave();
    arms_present_enemy(0, 600, 200);
    Weapon& w = arms_flying(0, WEAPON_HOMING, 0, 300, 200, 0);
    step_weapon_slots();
    EXPECT_EQ(w.x, 290);
    EXPECT_EQ(w.angle, 0.0);
}

TEST_F(ArmsFlight, HomingFirstStepMovesAlongTheOldHeading) {
    arms_players_leave();
    arms_present_enemy(0, 100, 200);  // to the left
    Weapon& w = arms_flying(0, WEAPON_HOMING, 0, 300, 200, 1);
    w.angle = M_PI / 2;  // left downward in the slot by an earlier weapon
    step_weapon_slots();
    EXPECT_NEAR(w.vy, 1.5, 1e-12);
    EXPECT_EQ(w.y, 201);
    EXPECT_EQ(w.x, 300);
    EXPECT_DOUBLE_EQ(w.angle, M_PI);
}

// Above speed 9 a push only turns a speed back toward the heading.
TEST_F(ArmsFlight, HomingSpeedCap) {
    struct Case {
        double vx, vy, angle, vx_after, vy_after;
    };
    const Case cases[] = {
        {9.0, 0.0, 0.0, 10.5, 0.0},        // at 9 it still speeds up
        {10.0, 0.0, 0.0, 10.0, 0.0},       // above 9 not along the heading
        {10.0, 0.0, M_PI, 8.5, 0.0},       // but turns back
        {-10.0, 0.0, 0.0, -8.5, 0.0},      // either way
        {0.0, 10.0, M_PI / 2, 0.0, 10.0},  // c is a tiny positive: vx 0 gets its push
        {0.0, -10.0, M_PI / 2, 0.0, -8.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vx << "," << c.vy << "," << c.angle);
        arms_reset_battle();
        arms_players_leave();
        Weapon& w = arms_flying(0, WEAPON_HOMING, 0, 300, 200);
        w.vx = c.vx;
        w.vy = c.vy;
        w.angle = c.angle;
        step_weapon_slots();
        EXPECT_NEAR(w.vx, c.vx_after, 1e-9);
        EXPECT_NEAR(w.vy, c.vy_after, 1e-9);
    }
}

TEST_F(ArmsFlight, HomingUnderTurnedGravitySinksEveryOtherStep) {
    g_stage = 3;
    g_particles[0].dir = -1;
    arms_players_leave();
    arms_present_enemy(0, 300, 440);
    Weapon& w = arms_flying(0, WEAPON_HOMING, 0, 300, 200);
    w.angle = M_PI / 2;
    double vys[4];
    for (double& vy : vys) {
        weapons_into_gravity_terms();
        step_weapon_slots();
        vy = w.vy;
    }
    EXPECT_NEAR(vys[0], 1.5, 1e-12);
    EXPECT_NEAR(vys[1], 0.0, 1e-12);
    EXPECT_NEAR(vys[2], 1.5, 1e-12);
    EXPECT_NEAR(vys[3], 0.0, 1e-12);
    EXPECT_EQ(w.y, 202);
}

// The wall test divides toward zero: a centre up to 37 pixels above the screen meets
// the top row, up to 16 left of it the first column; the wrap column counts on the right.
TEST_F(ArmsFlight, WallTestNearTopAndLeftEdges) {
    struct Case {
        int kind;
        int x_after, y;
        int row, map_index;
        bool stopped;
    };
    const Case cases[] = {
        {WEAPON_HOMING, 110, -37, 0, 4, true},    {WEAPON_HOMING, 110, -38, 0, 4, false},
        {WEAPON_HOMING, 110, 26, 1, 4, true},     {WEAPON_HOMING, 110, 25, 1, 4, false},
        {WEAPON_HOMING, 110, 37, 0, 4, true},     {WEAPON_HOMING, -16, 200, 6, 1, true},
        {WEAPON_HOMING, -16, 200, 6, 0, false},   {WEAPON_HOMING, 655, 200, 6, 21, true},
        {WEAPON_HOMING, 655, 200, 6, 1, false},   {WEAPON_LANCE, -16, 200, 6, 1, true},
        {WEAPON_ARC_SHOT, 110, 200, 6, 4, false}, {WEAPON_ROCKET, 110, 200, 6, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.x_after << "," << c.y
                                        << " block " << c.row << "/" << c.map_index);
        arms_reset_battle();
        arms_players_leave();
        g_tile_map[c.row][c.map_index] = TILE_BLOCK;
        // Each moves 10 pixels right this step (the homing weapon with heading 0, the
        // lance from 10.12); the arc shot 3 and the rocket not at all.
        int start = c.x_after - 10;
        if (c.kind == WEAPON_ARC_SHOT) start = c.x_after - 3;
        if (c.kind == WEAPON_ROCKET) start = c.x_after;
        Weapon& w = arms_flying(0, c.kind, 0, start, c.y, 1);
        w.angle = 0;
        if (c.kind == WEAPON_LANCE) w.vx = 10.12;
        if (c.kind == WEAPON_ARC_SHOT) w.vy = -0.17;
        if (c.kind == WEAPON_ROCKET) w.vy = -0.34;
        step_weapon_slots();
        EXPECT_EQ(w.x, c.x_after);
        EXPECT_EQ(w.exists, c.stopped ? 0 : 1);
    }
}

TEST_F(ArmsFlight, BombAtAWallExplodes) {
    arms_players_leave();
    g_tile_map[6][5] = TILE_BLOCK;               // x 128-159
    arms_present_enemy(3, 150, 150).active = 0;  // in reach, not even entered
    Weapon& w = arms_flying(0, WEAPON_BOMB, 0, 124, 200, 1);
    w.vy = -0.17;
    w.angle = 2.0;
    g_frame = 77;
    step_weapon_slots();
    EXPECT_EQ(w.exists, 0);
    EXPECT_EQ(w.boom_frame, 77);
    EXPECT_EQ(w.angle, 0.0);
    EXPECT_EQ(g_enemies[3].dead, 1);
    EXPECT_EQ(g_players[0].score, 0);
}

class ArmsOwnership : public ArmsFlight {};

TEST_F(ArmsOwnership, PassFollowsCarrierAndClearsDeadOwners) {
    Weapon& carried = g_weapons[0];
    carried.exists = 1;
    carried.owner = 1;
    Weapon& flying_of_dead = arms_flying(1, WEAPON_LANCE, 2, 10, 10);
    Weapon& carried_of_dead = g_weapons[2];
    carried_of_dead.exists = 1;
    carried_of_dead.owner = 2;
    Weapon& free_slot = g_weapons[3];
    free_slot.fired = 1;
    free_slot.owner = 3;
    g_players[2].lives = 0;
    weapon_ownership_pass();
    EXPECT_EQ(carried.x, g_players[1].x);
    EXPECT_EQ(carried.y, g_players[1].y);
    EXPECT_EQ(flying_of_dead.exists, 0);
    EXPECT_EQ(flying_of_dead.owner, 2);  // kept until the next pass
    EXPECT_EQ(carried_of_dead.exists, 0);
    EXPECT_EQ(free_slot.fired, 0);
    EXPECT_EQ(free_slot.owner, WEAPON_OWNER_FREE);
    weapon_ownership_pass();
    EXPECT_EQ(flying_of_dead.owner, WEAPON_OWNER_FREE);
}

TEST_F(ArmsOwnership, HigherPlayerTakesAWeaponBothTouch) {
    g_players[1].x = 300;
    g_players[1].y = 200;
    g_players[2].x = 310;
    g_players[2].y = 205;
    Weapon& w = g_weapons[4];
    w.exists = 1;
    w.kind = WEAPON_BOMB;
    w.x = 305;
    w.y = 210;
    g_frame = 40;
    step_weapon_slots();
    EXPECT_EQ(w.owner, 2);
    EXPECT_EQ(g_players[2].held_weapon, WEAPON_BOMB);
    EXPECT_EQ(g_players[2].swap_until, 100);
    EXPECT_EQ(g_players[1].held_weapon, WEAPON_BOMB);  // until the empty-hand rule
    empty_hands();
    EXPECT_EQ(g_players[1].held_weapon, NO_WEAPON);
    EXPECT_EQ(g_players[2].held_weapon, WEAPON_BOMB);
}

TEST_F(ArmsOwnership, PickUpBoxEdges) {
    struct Case {
        int dx, dy;
        bool taken;
    };
    const Case cases[] = {{-14, -14, true}, {13, 13, true},  {-15, 0, false},
                          {14, 0, false},   {0, -15, false}, {0, 14, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        arms_reset_battle();
        Weapon& w = g_weapons[0];
        w.exists = 1;
        w.x = g_players[1].x + c.dx;
        w.y = g_players[1].y + c.dy;
        step_weapon_slots();
        EXPECT_EQ(w.owner, c.taken ? 1 : WEAPON_OWNER_FREE);
    }
}

TEST_F(ArmsOwnership, FullHandOrNoLivesTakesNothing) {
    Weapon& w = g_weapons[0];
    w.exists = 1;
    w.x = g_players[0].x;
    w.y = g_players[0].y;
    g_players[0].held_weapon = WEAPON_ARC_SHOT;
    step_weapon_slots();
    EXPECT_EQ(w.owner, WEAPON_OWNER_FREE);
    g_players[0].held_weapon = NO_WEAPON;
    g_players[0].lives = 0;
    step_weapon_slots();
    EXPECT_EQ(w.owner, WEAPON_OWNER_FREE);
}

// Spawning on a map with three spawn cells: row 2 columns 1 and 4, row 9 column 0.
struct SpawnCase {
    const char* name;
    int battle_type;
    int frame;
    int slots_in_use;  // slots 0.. in use away from the cells
    int occupant_dx;   // a carried weapon at the first cell's centre plus this; 99 none
    int spawned;
};

class ArmsSpawn : public ArmsFlight, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(ArmsSpawn, FillsFreeSlotsWithOneDrawEach) {
    const SpawnCase c = GetParam();
    g_tile_map[2][2] = TILE_WEAPON_SPAWN;
    g_tile_map[2][5] = TILE_WEAPON_SPAWN;
    g_tile_map[9][1] = TILE_WEAPON_SPAWN;
    g_tile_map[4][0] = TILE_WEAPON_SPAWN;  // wrap columns are never scanned
    g_tile_map[4][21] = TILE_WEAPON_SPAWN;
    g_battle_type = c.battle_type;
    g_frame = c.frame;
    for (int i = 0; i < c.slots_in_use; ++i) {
        g_weapons[i].exists = 1;
        g_weapons[i].x = 600;
        g_weapons[i].y = 10 * i;
    }
    int first_free = c.slots_in_use;
    if (c.occupant_dx != 99) {
        Weapon& o = g_weapons[first_free++];
        o.exists = 1;
        o.owner = 0;
        // Its carrier stands there, so the ownership pass leaves it there.
        g_players[0].x = 48 + c.occupant_dx;
        g_players[0].y = 80;
    }
    game_set_rand_state(12345);
    weapon_ownership_pass();
    spawn_weapons();
    EXPECT_EQ(game_rand_state(), arms_state_after_draws(12345, c.spawned)) << c.name;

    game_set_rand_state(12345);
    int in_use = 0;
    for (int i = first_free; i < WEAPON_SLOT_COUNT; ++i) {
        const Weapon& w = g_weapons[i];
        if (w.exists == 0) continue;
        ++in_use;
        EXPECT_EQ(w.kind, game_rand() % 6) << c.name;
        EXPECT_EQ(w.owner, WEAPON_OWNER_FREE);
        EXPECT_EQ(w.fired, 0);
        EXPECT_EQ(w.boom_frame, c.frame - 50);
        EXPECT_EQ((w.x - 16) % 32, 0);
        EXPECT_EQ((w.y - 16) % 32, 0);
    }
    EXPECT_EQ(in_use, c.spawned) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    ArmsCases, ArmsSpawn,
    ::testing::Values(SpawnCase{"step 0", BATTLE_NORMAL, 0, 0, 99, 3},
                      SpawnCase{"step 600 fast", BATTLE_FAST, 600, 0, 99, 3},
                      SpawnCase{"not at 301", BATTLE_NORMAL, 301, 0, 99, 0},
                      SpawnCase{"no weapons", BATTLE_NO_WEAPONS, 0, 0, 99, 0},
                      SpawnCase{"fast no weapons", BATTLE_FAST_NO_WEAPONS, 300, 0, 99, 0},
                      SpawnCase{"centre exactly occupied", BATTLE_NORMAL, 0, 0, 0, 2},
                      SpawnCase{"one pixel off", BATTLE_NORMAL, 0, 0, 1, 3},
                      SpawnCase{"two free slots", BATTLE_NORMAL, 0, 18, 99, 2},
                      SpawnCase{"full table", BATTLE_NORMAL, 0, 20, 99, 0}),
    [](const auto& param_info) { return "case" + std::to_string(param_info.index); });

TEST_F(ArmsFlight, SpawnScanOrderIsRowByRow) {
    g_tile_map[9][1] = TILE_WEAPON_SPAWN;
    g_tile_map[2][5] = TILE_WEAPON_SPAWN;
    g_tile_map[2][2] = TILE_WEAPON_SPAWN;
    g_frame = 0;
    spawn_weapons();
    EXPECT_EQ(g_weapons[0].x, 48);
    EXPECT_EQ(g_weapons[0].y, 80);
    EXPECT_EQ(g_weapons[1].x, 144);
    EXPECT_EQ(g_weapons[2].x, 16);
    EXPECT_EQ(g_weapons[2].y, 304);
}

}  // namespace
