// The enemies' sub-steps: entering, walking and turning, hopping and fluttering,
// wrapping, falling out, and turned gravity.
#include <gtest/gtest.h>

#include "arms_fixture.h"
#include "battle/battle_steps.h"

namespace {

// Standing on the floor of row 14: bottom edge on pixel row 447.
constexpr int FOES_GROUND_Y = 432;

class Foes : public ::testing::Test {
   protected:
    void SetUp() override {
        arms_reset_battle();
        arms_players_leave();
        arms_floor();
    }

    // The enemy sub-steps of one battle step, then the step counter.
    static void run_step() {
        activate_enemies();
        enemies_into_gravity_terms();
        step_enemies();
        ++g_frame;
    }

    static Enemy& walker(int i, int x, int y, uint8_t dir, int spawn) {
        Enemy& e = g_enemies[i];
        e.kind = ENEMY_WALKER;
        e.x = x;
        e.y = y;
        e.dir = dir;
        e.spawn_frame = spawn;
        return e;
    }
};

// Waiting enemies turn every step, so the parity of the spawn step sets the way a
// new enemy first walks.
TEST_F(Foes, SpawnStepParitySetsTheFirstWay) {
    struct Case {
        int spawn;
        int first_move;
    };
    for (const Case c : {Case{100, +1}, Case{101, -1}}) {
        SCOPED_TRACE(c.spawn);
        SetUp();
        g_frame = 0;
        Enemy& e = walker(0, 320, FOES_GROUND_Y, 0, c.spawn);
        while (g_frame < c.spawn) run_step();
        EXPECT_EQ(e.active, 0);
        EXPECT_EQ(e.x, 320);
        run_step();
        EXPECT_EQ(e.active, 1);
        EXPECT_EQ(e.x, 320 + c.first_move);
        EXPECT_EQ(e.y, FOES_GROUND_Y);
    }
}

TEST_F(Foes, WalkerTurnsBackInTheStepAWallStopsIt) {
    g_tile_map[13][12] = TILE_BLOCK;  // screen column 11: x 352-383
    Enemy& e = walker(0, 334, FOES_GROUND_Y, 0, 1);
    run_step();  // enters and walks to 335: right edge at 350
    run_step();  // 351: touching
    EXPECT_EQ(e.x, 336);
    int xs[3];
    for (int& x : xs) {
        run_step();
        x = e.x;
    }
    // The wall holds it at 336 for one step, in which it turns; then it walks back.
    EXPECT_EQ(xs[0], 336);
    EXPECT_EQ(e.dir, 1);
    EXPECT_EQ(xs[1], 335);
    EXPECT_EQ(xs[2], 334);
    EXPECT_EQ(e.vx, 0.0);
}

TEST_F(Foes, WrapAndFallingOutLines) {
    struct Case {
        int x, y;
        int x_after;
        int dead;
    };
    const Case cases[] = {{657, 100, -15, 0}, {-17, 100, 655, 0}, {656, 100, 656, 0},
                          {-16, 100, -16, 0}, {100, 511, 100, 1}, {100, 510, 100, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        SetUp();
        Enemy& e = walker(0, c.x, c.y, 0, 100000);  // a waiting one does not move
        run_step();
        EXPECT_EQ(e.x, c.x_after);
        EXPECT_EQ(e.dead, c.dead);
    }
}

TEST_F(Foes, MovingEnemyWrapsAfterTurning) {
    Enemy& e = walker(0, 656, 100, 0, 1);
    run_step();
    EXPECT_EQ(e.x, -15);
    EXPECT_EQ(e.dir, 0);  // turned by its move to 657, before the wrap
}

TEST_F(Foes, HopperHopsTogetherAndLeapsFromLow) {
    struct Case {
        int frame;
        int y;
        double vy_after;
    };
    const Case cases[] = {{200, 300, -5.0 + 0.17},
                          {200, 450, -5.0 + 0.17},
                          {201, 450, -10.0 + 0.17},
                          {201, 449, 0.17},
                          {0, 300, -5.0 + 0.17}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << "," << c.y);
        SetUp();
        for (int32_t& cell : g_tile_map[14]) cell = TILE_EMPTY;  // open air below
        g_frame = c.frame;
        Enemy& e = arms_present_enemy(0, 100, c.y);
        e.kind = ENEMY_HOPPER;
        step_enemies();
        EXPECT_NEAR(e.vy, c.vy_after, 1e-12);
    }
}

TEST_F(Foes, FluttererLiftSteps) {
    const int lifts[] = {30, 45, 60, 75, 90, 120, 135};
    const int no_lifts[] = {0, 15, 105, 210, 300, 315, 31};
    for (int frame : lifts) {
        SCOPED_TRACE(frame);
        SetUp();
        g_frame = frame;
        Enemy& e = arms_present_enemy(0, 100, 200);
        e.kind = ENEMY_FLUTTERER;
        step_enemies();
        EXPECT_NEAR(e.vy, -2.0 + 0.17, 1e-12);
    }
    for (int frame : no_lifts) {
        SCOPED_TRACE(frame);
        SetUp();
        g_frame = frame;
        Enemy& e = arms_present_enemy(0, 100, 200);
        e.kind = ENEMY_FLUTTERER;
        step_enemies();
        EXPECT_NEAR(e.vy, 0.17, 1e-12);
    }
}

TEST_F(Foes, KilledWhileWaitingNeverMoves) {
    Enemy& e = walker(0, 200, 300, 0, 5);
    e.dead = 1;
    for (int i = 0; i < 20; ++i) run_step();
    EXPECT_EQ(e.active, 1);
    EXPECT_EQ(e.dead, 1);
    EXPECT_EQ(e.x, 200);
    EXPECT_EQ(e.y, 300);
}

TEST_F(Foes, TurnedGravityMakesEnemiesFallUpwardAndHopDown) {
    g_stage = 3;
    g_particles[0].dir = -1;
    Enemy& w = arms_present_enemy(0, 100, 200);
    Enemy& h = arms_present_enemy(1, 300, 200);
    h.kind = ENEMY_HOPPER;
    g_frame = 100;
    enemies_into_gravity_terms();
    step_enemies();
    EXPECT_NEAR(w.vy, -0.17, 1e-12);
    EXPECT_NEAR(h.vy, 5.0 - 0.17, 1e-12);  // the hop pushes down the screen
    EXPECT_EQ(h.y, 204);
    // A walker carried off the top stays alive.
    w.y = -600;
    for (int i = 0; i < 10; ++i) {
        enemies_into_gravity_terms();
        step_enemies();
    }
    EXPECT_EQ(w.dead, 0);
    EXPECT_LT(w.y, -600);
}

}  // namespace
