// The stage effects and the kit's rotation matrices they turn the petals with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "arms_fixture.h"
#include "battle/battle_steps.h"
#include "platform/kit.h"

namespace {

class Effects : public ::testing::Test {
   protected:
    void SetUp() override {
        arms_reset_battle();
        g_frame = 0;
        for (StageParticle& p : g_particles) {
            p.waiting = 1;
            p.wake_frame = 100000;
            p.fall = 1.0;
        }
    }

    // Calls step_stage_effect once per frame for every frame from `from` to `to` inclusive, with
    // g_frame holding that frame during the call; afterwards g_frame is `to` + 1.
    static void run_steps(int from, int to) {
        for (g_frame = from; g_frame <= to; ++g_frame) step_stage_effect();
    }
};

// Row vector times matrix, in single precision.
void row_times(const KitMatrix& m, const float in[3], float out[3]) {
    // Treats `in` as the row vector (x, y, z, 1), so row 3 of the matrix adds a translation. For
    // example, an identity matrix whose row 3 is (1, 2, 3) moves (0, 0, 0) to (1, 2, 3).
    for (int j = 0; j < 3; ++j) {
        out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + m.m[3][j];
    }
}

// For row vectors, Z maps (x, y) to (x c - y s, x s + y c), X maps (y, z) to (y c - z s, y s + z
// c), and Y maps (x, z) to (x c + z s, -x s + z c); the axis of each turn keeps its value.
TEST(EffectsMatrices, TurnRowVectorsTheGameWay) {
    const float a = 0.5f;
    const float s = static_cast<float>(std::sin(0.5));
    const float c = static_cast<float>(std::cos(0.5));
    const float v[3] = {3.0f, -2.0f, 5.0f};
    float out[3];
    row_times(math_rotation_z_matrix(a), v, out);
    EXPECT_FLOAT_EQ(out[0], 3 * c + 2 * s);
    EXPECT_FLOAT_EQ(out[1], 3 * s - 2 * c);
    EXPECT_FLOAT_EQ(out[2], 5.0f);
    row_times(math_rotation_x_matrix(a), v, out);
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_FLOAT_EQ(out[1], -2 * c - 5 * s);
    EXPECT_FLOAT_EQ(out[2], -2 * s + 5 * c);
    row_times(math_rotation_y_matrix(a), v, out);
    EXPECT_FLOAT_EQ(out[0], 3 * c + 5 * s);
    EXPECT_FLOAT_EQ(out[1], -2.0f);
    EXPECT_FLOAT_EQ(out[2], -3 * s + 5 * c);
    const KitMatrix m = math_rotation_y_matrix(a);
    EXPECT_EQ(m.m[3][3], 1.0f);
    EXPECT_EQ(m.m[3][0], 0.0f);
    EXPECT_EQ(m.m[0][0], c);  // sine and cosine rounded once to single precision
}

// A falling petal's corners after one turn: Z by +1 degree (dir 0) or -1 degree, then
// X, then Y, each stored in single precision.
TEST_F(Effects, PetalCornersAfterOneTurn) {
    g_stage = 2;
    // The expected sine and cosine come from the float angle, widened to double and rounded back,
    // to match the single-precision values the effect is expected to use.
    const float one = static_cast<float>(M_PI / 180);
    const float s = static_cast<float>(std::sin(static_cast<double>(one)));
    const float c = static_cast<float>(std::cos(static_cast<double>(one)));
    const float start[4][3] = {{-16, -16, 0}, {16, -16, 0}, {16, 16, 0}, {-16, 16, 0}};
    for (int dir : {0, 1}) {
        SCOPED_TRACE(dir);
        StageParticle& p = g_particles[0];
        std::memcpy(p.corners, start, sizeof start);
        p.dir = dir;
        p.waiting = 0;
        p.x = 300;
        p.y = 0;
        step_stage_effect();
        // Only the Z turn depends on dir: 0 turns it by +1 degree and any other value by -1
        // degree, while X and Y always turn by +1 degree.
        const float sz = dir == 0 ? s : -s;
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(k);
            float x = start[k][0], y = start[k][1], z = start[k][2];
            // Each turn's results are stored in floats before the next turn reads them. For (-16,
            // -16, 0) with dir 0, Z gives about (-15.718, -16.277, 0), X gives y -16.274 and z
            // -0.284, and Y gives x -15.721.
            float t = x * c - y * sz;
            y = x * sz + y * c;
            x = t;
            t = y * c - z * s;
            z = y * s + z * c;
            y = t;
            t = x * c + z * s;
            z = -x * s + z * c;
            x = t;
            EXPECT_FLOAT_EQ(p.corners[k][0], x);
            EXPECT_FLOAT_EQ(p.corners[k][1], y);
            EXPECT_FLOAT_EQ(p.corners[k][2], z);
        }
    }
    // The top-left corner of a dir-0 petal turned once, by hand: about (-15.72, -16.27).
    std::memcpy(g_particles[1].corners, start, sizeof start);
    // Particle 0 is awake and steps again here too; only particle 1's corners are checked.
    g_particles[1].waiting = 0;
    g_particles[1].dir = 0;
    step_stage_effect();
    EXPECT_NEAR(g_particles[1].corners[0][0], -15.72, 0.01);
    EXPECT_NEAR(g_particles[1].corners[0][1], -16.27, 0.01);
}

// The petal is woken at frame 10, which run_steps(0, 10) includes. That one step moves it from
// (300, 0) to (299, 3). The waiting petal at 655 comes out 668 lower, at -13.
TEST_F(Effects, PetalDriftsFallsRestsAndWraps) {
    g_stage = 2;
    StageParticle& p = g_particles[0];
    p.dir = 0;
    p.param = 1;
    p.x = 300;
    p.wake_frame = 10;
    StageParticle& waiting = g_particles[1];
    waiting.x = 655;
    run_steps(0, 10);
    EXPECT_EQ(p.x, 299);
    EXPECT_EQ(p.y, 3);
    EXPECT_EQ(waiting.x, -13);  // a waiting petal is wrapped too
    // From y 489 the step at frame 11 sends the petal back to y -50 and makes it wait again until
    // frame 1210.
    p.y = 489;
    run_steps(11, 11);
    EXPECT_EQ(p.y, -50);
    EXPECT_EQ(p.waiting, 1);
    EXPECT_EQ(p.wake_frame, 1210);
}

TEST_F(Effects, SnowRestsAtTheBottomAndNeverWraps) {
    g_stage = 4;
    StageParticle& p = g_particles[0];
    p.x = 660;
    p.y = 490;
    p.param = 0;
    p.wake_frame = 5;
    // The flake wakes at frame 5. From y 490 it goes back to 0 and rests until 3605, which is 5 +
    // 3600. Its x sways by int(sin(5 * pi / 150) * 3), which is 0 here, so it stays at 660 instead
    // of wrapping.
    run_steps(0, 5);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.waiting, 1);
    EXPECT_EQ(p.wake_frame, 3605);
    EXPECT_EQ(p.x, 660 + static_cast<int>(std::sin(5 * (3.1415926 / 150)) * 3.0));
    EXPECT_EQ(g_particles[1].x, 0);  // waiting flakes neither move nor wrap
}

// The rest is added to the drop's old wake_frame, not to the current frame. It is 1200 before
// frame 12000, 600 from frame 12000 through 23999, and 60 from frame 24000 on.
TEST_F(Effects, RainRestsLessAsTheBattleGoesOn) {
    struct Case {
        int frame;
        int wake_before;
        int wake_after;
    };
    const Case cases[] = {
        {11999, 11950, 13150}, {12000, 11951, 12551}, {23999, 11000, 11600}, {24000, 23951, 24011}};
    g_stage = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        StageParticle& p = g_particles[0];
        p.waiting = 0;
        p.wake_frame = c.wake_before;
        p.y = 481;
        p.x = 77;
        g_frame = c.frame;
        step_stage_effect();
        EXPECT_EQ(p.wake_frame, c.wake_after);
        EXPECT_EQ(p.y, 0);
        EXPECT_EQ(p.x, 77);
    }
}

TEST_F(Effects, TurningGravityWithParameter8) {
    g_stage = 3;
    g_particles[0].param = 8;
    g_particles[0].dir = -1;
    struct Mark {
        int after_step;
        int sign;
    };
    // The dir starts at -1 but reads 1 after step 0. It then holds 1 through step 449, reads -1
    // from 450 through 899, and turns back to 1 at 900.
    const Mark marks[] = {{0, 1}, {449, 1}, {450, -1}, {899, -1}, {900, 1}};
    int from = 0;
    for (const Mark& m : marks) {
        run_steps(from, m.after_step);
        from = m.after_step + 1;
        EXPECT_EQ(g_particles[0].dir, m.sign) << m.after_step;
    }
}

// The swap covers the visible columns only; the wrap columns keep their cells.
TEST_F(Effects, StageSevenAreasSwapAtMultiplesOfThePeriod) {
    g_stage = 7;
    g_particles[0].param = 7;
    g_particles[0].x = 255;
    g_tile_map[3][1] = TILE_BONUS_AREA;
    g_tile_map[3][20] = TILE_PENALTY_AREA;
    g_tile_map[3][0] = TILE_BONUS_AREA;
    g_tile_map[3][21] = TILE_PENALTY_AREA;
    g_tile_map[5][5] = TILE_BLOCK;
    int swaps = 0;
    int swap_steps[3] = {};
    // The frames run to 1100, so only the swaps at 0, 514 and 1028 fall in range. The `swaps < 3`
    // guard keeps swap_steps in bounds. Three swaps, an odd number, leave columns 1 and 20
    // exchanged.
    for (g_frame = 0; g_frame <= 1100; ++g_frame) {
        const int before = g_tile_map[3][1];
        step_stage_effect();
        if (g_tile_map[3][1] != before && swaps < 3) swap_steps[swaps++] = g_frame;
    }
    EXPECT_EQ(swaps, 3);
    EXPECT_EQ(swap_steps[0], 0);
    EXPECT_EQ(swap_steps[1], 514);
    EXPECT_EQ(swap_steps[2], 1028);
    EXPECT_EQ(g_tile_map[3][1], TILE_PENALTY_AREA);
    EXPECT_EQ(g_tile_map[3][20], TILE_BONUS_AREA);
    EXPECT_EQ(g_tile_map[3][0], TILE_BONUS_AREA);
    EXPECT_EQ(g_tile_map[3][21], TILE_PENALTY_AREA);
    EXPECT_EQ(g_tile_map[5][5], TILE_BLOCK);
}

// The light level is read from particle 0's x.
TEST_F(Effects, StageSevenLightOverAWholeBattle) {
    g_stage = 7;
    g_particles[0].param = 2;
    g_particles[0].x = 255;
    int first_below = -1, first_zero = -1, first_back = -1;
    int dips = 0, dark_dips = 0, shortest = 1 << 30, longest = 0;
    int dip_start = -1;
    bool dip_dark = false;
    // A dip opens when the light leaves 255 and closes when it returns to 255. It counts as dark
    // if the light reached 0 at least once in between. The expected counts and frames depend on
    // the fixed start state set by SetUp and this test.
    for (g_frame = 0; g_frame < 36000; ++g_frame) {
        step_stage_effect();
        const int light = g_particles[0].x;
        ASSERT_GE(light, 0);
        ASSERT_LE(light, 255);
        if (light < 255 && dip_start < 0) {
            dip_start = g_frame;
            dip_dark = false;
            ++dips;
            if (first_below < 0) first_below = g_frame;
        }
        if (light == 0) {
            if (!dip_dark) ++dark_dips;
            dip_dark = true;
            if (first_zero < 0) first_zero = g_frame;
        }
        if (light == 255 && dip_start >= 0) {
            if (first_back < 0) first_back = g_frame;
            shortest = std::min(shortest, g_frame - dip_start);
            longest = std::max(longest, g_frame - dip_start);
            dip_start = -1;
        }
    }
    EXPECT_EQ(first_below, 1124);
    EXPECT_EQ(first_zero, 1243);
    EXPECT_EQ(first_back, 1456);
    EXPECT_EQ(dips, 32);
    EXPECT_EQ(dark_dips, 21);
    EXPECT_GE(shortest, 128);
    EXPECT_LE(longest, 396);
}

// Every particle is set to wake at frame 0 at y 495. On a stage with an effect, these values would
// lead the particles to change; on stages 0, 1, 6 and 8 they must stay byte for byte as they were.
TEST_F(Effects, StagesWithoutEffectChangeNothing) {
    for (int i = 0; i < PARTICLE_COUNT; ++i) {
        g_particles[i].x = i;
        g_particles[i].wake_frame = 0;
        g_particles[i].param = 1;
        g_particles[i].dir = -1;
        g_particles[i].y = 495;
    }
    g_tile_map[2][2] = TILE_BONUS_AREA;
    StageParticle before[PARTICLE_COUNT];
    std::memcpy(before, g_particles, sizeof before);
    for (int stage : {0, 1, 6, 8}) {
        g_stage = stage;
        run_steps(0, 20);
        EXPECT_EQ(std::memcmp(before, g_particles, sizeof before), 0) << stage;
        EXPECT_EQ(g_tile_map[2][2], TILE_BONUS_AREA);
    }
}

}  // namespace
