// The enemies' part of the battle step: entering at their spawn step, and each step
// walking, falling, hopping or fluttering, turning back, wrapping and falling out.
#include "battle/battle_steps.h"
#include "battle/collision.h"

namespace {

constexpr double ENEMY_WALK = 1.0;
constexpr double ENEMY_GRAVITY = 0.17;
constexpr int ENEMY_HOPPER_LOW_LINE = 449;
constexpr double ENEMY_HOPPER_LEAP = -10.0;
constexpr double ENEMY_HOPPER_HOP = -5.0;
constexpr int ENEMY_HOP_PERIOD = 100;
constexpr double ENEMY_FLUTTER_LIFT = -2.0;
constexpr int ENEMY_FLUTTER_PERIOD = 15;
constexpr int ENEMY_WRAP_RIGHT = 656;
constexpr int ENEMY_WRAP_LEFT = -16;
constexpr int ENEMY_WRAP_SPAN = 672;
constexpr int ENEMY_FALL_LINE = 480;

// Speeds in gravity terms on the way in, screen terms on the way out.
void update_enemy_speed(Enemy& e) {
    e.dx = e.dir == 1 ? -ENEMY_WALK : ENEMY_WALK;
    if (e.kind == ENEMY_HOPPER) {
        if (e.y > ENEMY_HOPPER_LOW_LINE) e.vy = ENEMY_HOPPER_LEAP;
        if (g_frame % ENEMY_HOP_PERIOD == 0) e.vy = ENEMY_HOPPER_HOP;
    } else if (e.kind == ENEMY_FLUTTERER) {
        if (g_frame % ENEMY_FLUTTER_PERIOD == 0 &&
            g_frame % ENEMY_HOP_PERIOD > ENEMY_FLUTTER_PERIOD) {
            e.vy = ENEMY_FLUTTER_LIFT;
        }
    }
    e.vy += ENEMY_GRAVITY;
    if (gravity_reversed()) e.vy = -e.vy;
    e.dy = e.vy;
}

}  // namespace

void activate_enemies() {
    for (Enemy& e : g_enemies) {
        if (e.spawn_frame == g_frame) e.active = 1;
    }
}

void enemies_into_gravity_terms() {
    if (!gravity_reversed()) return;
    for (Enemy& e : g_enemies) e.vy = -e.vy;
}

void step_enemies() {
    for (Enemy& e : g_enemies) {
        e.dx = 0;
        e.dy = 0;
        const int32_t old_x = e.x;
        if (e.active == 1) update_enemy_speed(e);
        if (e.active == 1 && e.dead == 0) {
            move_with_collision(e.x, e.y, e.vy, e.vx, e.size, e.airborne, e.dir, e.dx, e.dy);
        }
        // Waiting and dead enemies flip too, which fixes the direction a late one starts in.
        if (e.x < old_x) {
            e.dir = 1;
        } else if (e.x > old_x) {
            e.dir = 0;
        } else {
            e.dir = static_cast<uint8_t>(1 - e.dir);
        }
        if (e.x > ENEMY_WRAP_RIGHT) e.x -= ENEMY_WRAP_SPAN;
        if (e.x < ENEMY_WRAP_LEFT) e.x += ENEMY_WRAP_SPAN;
        if (e.y - e.size > ENEMY_FALL_LINE) e.dead = 1;
    }
}
