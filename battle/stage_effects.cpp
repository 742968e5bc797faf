// The stage effects, run once per battle step: petals (stage 2), turning gravity
// (stage 3), snow (stage 4), rain (stage 5), and on stage 7 the fading light with the
// score areas that swap. The other stages have none.
#include <cmath>

#include "battle/battle_steps.h"
#include "platform/kit.h"

namespace {

constexpr double EFFECT_PI = 3.1415926;  // the game's own pi, not M_PI
constexpr int EFFECT_BOTTOM_LINE = 490;
constexpr int EFFECT_PETAL_REST = 1200;
constexpr int EFFECT_PETAL_RESTART_Y = -50;
constexpr int EFFECT_SNOW_REST = 3600;
constexpr int EFFECT_RAIN_FALL = 10;
constexpr int EFFECT_WRAP_RIGHT = 654;
constexpr int EFFECT_WRAP_LEFT = -14;
constexpr int EFFECT_WRAP_SPAN = 668;
constexpr int EFFECT_PERIOD_STEPS = 3600;  // divided by particle 0's param
constexpr int EFFECT_FULL_LIGHT = 255;
// One degree, rounded to single precision as the kit's matrices take it.
constexpr float EFFECT_PETAL_TURN = static_cast<float>(3.14159265358979323846 / 180.0);

// The corner as the row vector (x, y, z, 1) times the matrix, each coordinate kept
// in single precision, as the kit's own vector transform does.
void turn_corner(float corner[3], const KitMatrix& m) {
    const float x = corner[0];
    const float y = corner[1];
    const float z = corner[2];
    for (int j = 0; j < 3; ++j) {
        corner[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
    }
}

void step_petals() {
    const KitMatrix spin_left = math_rotation_z_matrix(EFFECT_PETAL_TURN);
    const KitMatrix spin_right = math_rotation_z_matrix(-EFFECT_PETAL_TURN);
    const KitMatrix tumble_x = math_rotation_x_matrix(EFFECT_PETAL_TURN);
    const KitMatrix tumble_y = math_rotation_y_matrix(EFFECT_PETAL_TURN);
    for (StageParticle& p : g_particles) {
        if (p.wake_frame == g_frame) p.waiting = 0;
        if (p.waiting == 0) {
            p.x += p.dir == 0 ? -1 : 1;
            p.y += p.param + 2;
            for (float* corner : p.corners) {
                turn_corner(corner, p.dir == 0 ? spin_left : spin_right);
                turn_corner(corner, tumble_x);
                turn_corner(corner, tumble_y);
            }
        }
        if (p.x > EFFECT_WRAP_RIGHT) p.x -= EFFECT_WRAP_SPAN;
        if (p.x < EFFECT_WRAP_LEFT) p.x += EFFECT_WRAP_SPAN;
        if (p.y > EFFECT_BOTTOM_LINE) {
            p.wake_frame += EFFECT_PETAL_REST;
            p.waiting = 1;
            p.y = EFFECT_PETAL_RESTART_Y;
        }
    }
}

void step_turning_gravity() {
    const int period = EFFECT_PERIOD_STEPS / g_particles[0].param;
    if (g_frame % period == 0) g_particles[0].dir = -g_particles[0].dir;
}

void step_snow() {
    for (StageParticle& p : g_particles) {
        if (p.wake_frame == g_frame) p.waiting = 0;
        if (p.waiting == 0) {
            p.sway = std::sin((p.param + g_frame) * (EFFECT_PI / 150)) * 3.0;
            p.x += static_cast<int32_t>(p.sway);
            p.y += static_cast<int32_t>(p.fall);
        }
        if (p.y > EFFECT_BOTTOM_LINE) {
            p.wake_frame += EFFECT_SNOW_REST;
            p.waiting = 1;
            p.y = 0;
        }
    }
}

// The rain grows heavier as the battle goes on: drops rest less between falls.
int rain_rest_steps() {
    if (g_frame < 12000) return 1200;
    if (g_frame < 24000) return 600;
    return 60;
}

void step_rain() {
    for (StageParticle& p : g_particles) {
        if (p.wake_frame == g_frame) p.waiting = 0;
        if (p.waiting == 0) p.y += EFFECT_RAIN_FALL;
        if (p.y > EFFECT_BOTTOM_LINE) {
            p.waiting = 1;
            p.wake_frame += rain_rest_steps();
            p.y = 0;
        }
    }
}

void swap_score_areas() {
    for (auto& row : g_tile_map) {
        for (int c = 1; c <= MAP_COLUMNS; ++c) {
            if (row[c] == TILE_BONUS_AREA) {
                row[c] = TILE_PENALTY_AREA;
            } else if (row[c] == TILE_PENALTY_AREA) {
                row[c] = TILE_BONUS_AREA;
            }
        }
    }
}

void step_light_and_areas() {
    StageParticle& p = g_particles[0];
    const double f = g_frame;
    const double v = 2 * std::sin(f * (EFFECT_PI / 850)) + 5 * std::sin(f * (EFFECT_PI / 350)) +
                     std::sin(f * (EFFECT_PI / 4100));
    p.sway = v;
    p.x += static_cast<int32_t>(v) + 3;
    if (p.x > EFFECT_FULL_LIGHT) {
        p.x = EFFECT_FULL_LIGHT;
    } else if (p.x < 0) {
        p.x = 0;
    }
    const int period = EFFECT_PERIOD_STEPS / p.param;
    if (g_frame % period == 0) swap_score_areas();
}

}  // namespace

void step_stage_effect() {
    switch (g_stage) {
        case 2:
            step_petals();
            break;
        case 3:
            step_turning_gravity();
            break;
        case 4:
            step_snow();
            break;
        case 5:
            step_rain();
            break;
        case 7:
            step_light_and_areas();
            break;
        default:
            break;
    }
}
