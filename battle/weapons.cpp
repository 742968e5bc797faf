// The first half of the weapon phase: who owns which slot, spawning at the spawn
// cells, picking up lying weapons, and the flight of the six kinds with their
// end-of-flight and wall tests. The homing weapon's target choice lives here too.
#include <cmath>
#include <cstdint>

#include "battle/battle_steps.h"
#include "battle/collision.h"
#include "battle/weapon_rules.h"
#include "shell/random.h"

namespace {

constexpr int WEAPON_SPAWN_PERIOD = 300;
constexpr int WEAPON_BOOM_NEVER = 50;  // a filled slot's explosion lies this far back
constexpr int WEAPON_SWAP_COOLDOWN = 60;
constexpr int WEAPON_BODY_SIZE = 28;
constexpr double WEAPON_GRAVITY = 0.17;
constexpr double WEAPON_ROCKET_THRUST = 0.34;
constexpr double WEAPON_DROP_SHOT_DRAG = 0.04;
constexpr double WEAPON_LANCE_DRAG = 0.12;
constexpr int WEAPON_ARC_SHOT_DRIFT = 3;
constexpr int WEAPON_BOMB_DRIFT = 4;
constexpr double WEAPON_HOMING_PUSH = 1.5;
constexpr double WEAPON_HOMING_TOP_SPEED_SQ = 81.0;
constexpr int WEAPON_HOMING_STRAIGHT = 10;
constexpr int WEAPON_BOTTOM_LINE = 512;
constexpr int WEAPON_TOP_LINE = -160;
constexpr int WEAPON_WRAP_RIGHT = 656;
constexpr int WEAPON_WRAP_LEFT = -16;
constexpr int WEAPON_WRAP_SPAN = 672;
constexpr int WEAPON_WALL_REACH = 6;  // the wall test's points above and below the centre

bool slot_is_free(const Weapon& w) {
    return w.exists == 0;
}

int lowest_free_slot() {
    for (int i = 0; i < WEAPON_SLOT_COUNT; ++i) {
        if (slot_is_free(g_weapons[i])) return i;
    }
    return -1;
}

bool centre_occupied(int x, int y) {
    for (const Weapon& w : g_weapons) {
        if (w.exists == 1 && w.x == x && w.y == y) return true;
    }
    return false;
}

// The box of a player's body as the pick-up and the direct hit see it.
bool in_player_box(const Player& p, int x, int y) {
    return x >= p.x - 14 && x <= p.x + 13 && y >= p.y - 14 && y <= p.y + 13;
}

void pick_up(int slot) {
    Weapon& w = g_weapons[slot];
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        Player& pl = g_players[p];
        if (pl.held_weapon != NO_WEAPON || pl.lives <= 0) continue;
        if (!in_player_box(pl, w.x, w.y)) continue;
        // A later player who also touches it takes it in turn.
        pl.held_weapon = w.kind;
        w.owner = p;
        pl.swap_until = g_frame + WEAPON_SWAP_COOLDOWN;
    }
}

// Gravity is added in gravity terms and the speed turned back to screen terms.
void add_gravity(Weapon& w, double gravity) {
    w.vy += gravity;
    if (gravity_reversed()) w.vy = -w.vy;
    w.dy = w.vy;
}

void fly_drop_shot(Weapon& w) {
    w.vx += w.dir == 1 ? -WEAPON_DROP_SHOT_DRAG : WEAPON_DROP_SHOT_DRAG;
    w.dx = w.vx;
    add_gravity(w, WEAPON_GRAVITY);
    // Always airborne, so every wall bounces it back.
    uint8_t airborne = 1;
    move_with_collision(w.x, w.y, w.vy, w.vx, WEAPON_BODY_SIZE, airborne, w.dir, w.dx, w.dy);
}

void fly_lobbed(Weapon& w, int drift) {
    add_gravity(w, WEAPON_GRAVITY);
    w.x += w.dir == 1 ? drift : -drift;
    w.y += trunc_to_int32(w.vy);
}

void fly_rocket(Weapon& w) {
    add_gravity(w, WEAPON_ROCKET_THRUST);
    w.y -= trunc_to_int32(w.vy);
}

void fly_lance(Weapon& w) {
    w.vx += w.dir == 1 ? -WEAPON_LANCE_DRAG : WEAPON_LANCE_DRAG;
    w.dx = w.vx;
    w.x += trunc_to_int32(w.vx);
}

void fly_homing(int slot) {
    Weapon& w = g_weapons[slot];
    const double s = w.vx * w.vx + w.vy * w.vy;
    const double c = std::cos(w.angle);
    const double n = std::sin(w.angle);
    if (s <= WEAPON_HOMING_TOP_SPEED_SQ) {
        w.vx += WEAPON_HOMING_PUSH * c;
        w.vy += WEAPON_HOMING_PUSH * n;
    } else {
        // Above the top speed a push may only turn a speed back, never add to it.
        if ((c < 0 && w.vx >= 0) || (c > 0 && w.vx <= 0)) w.vx += WEAPON_HOMING_PUSH * c;
        if ((n < 0 && w.vy >= 0) || (n > 0 && w.vy <= 0)) w.vy += WEAPON_HOMING_PUSH * n;
    }
    w.dx = w.vx;
    w.dy = w.vy;
    retarget_homing_weapon(slot);
    if (w.angle == 0) {
        w.x += w.dir == 1 ? WEAPON_HOMING_STRAIGHT : -WEAPON_HOMING_STRAIGHT;
    } else {
        w.x += trunc_to_int32(w.dx);
        w.y += trunc_to_int32(w.dy);
    }
}

void end_of_flight(Weapon& w) {
    if (w.y > WEAPON_BOTTOM_LINE || w.y < WEAPON_TOP_LINE) {
        w.exists = 0;
        w.vy = 0;
        w.angle = 0;
    }
    if (w.x > WEAPON_WRAP_RIGHT) w.x -= WEAPON_WRAP_SPAN;
    if (w.x < WEAPON_WRAP_LEFT) w.x += WEAPON_WRAP_SPAN;
    if ((w.kind == WEAPON_DROP_SHOT || w.kind == WEAPON_LANCE) && trunc_to_int32(w.vx) == 0) {
        w.exists = 0;
    }
}

// Divisions truncate toward zero, so points just above or left of the screen are
// tested against the top row or the first column.
bool wall_at(int col, int row) {
    if (col < -1 || col > MAP_COLUMNS || row < 0 || row >= MAP_ROWS) return false;
    return g_tile_map[row][col + 1] == TILE_BLOCK;
}

void wall_test(int slot) {
    Weapon& w = g_weapons[slot];
    if (w.kind != WEAPON_BOMB && w.kind != WEAPON_LANCE && w.kind != WEAPON_HOMING) return;
    const int col = w.x / TILE_SIZE;
    const bool hit = wall_at(col, (w.y + WEAPON_WALL_REACH) / TILE_SIZE) ||
                     wall_at(col, (w.y - WEAPON_WALL_REACH) / TILE_SIZE);
    if (!hit) return;
    w.angle = 0;
    w.vy = 0;
    if (w.kind == WEAPON_BOMB) explode_weapon(slot);
    w.exists = 0;
}

void fly(int slot) {
    Weapon& w = g_weapons[slot];
    switch (w.kind) {
        case WEAPON_DROP_SHOT:
            fly_drop_shot(w);
            break;
        case WEAPON_ARC_SHOT:
            fly_lobbed(w, WEAPON_ARC_SHOT_DRIFT);
            break;
        case WEAPON_BOMB:
            fly_lobbed(w, WEAPON_BOMB_DRIFT);
            break;
        case WEAPON_ROCKET:
            fly_rocket(w);
            break;
        case WEAPON_LANCE:
            fly_lance(w);
            break;
        case WEAPON_HOMING:
            fly_homing(slot);
            break;
        default:
            break;
    }
    end_of_flight(w);
    wall_test(slot);
    test_weapon_hits(slot);
}

// Squared distance in 64 bits: bodies that fall off the top under turned gravity can
// drift far from the screen.
int64_t distance_sq(int ax, int ay, int bx, int by) {
    const int64_t dx = static_cast<int64_t>(ax) - bx;
    const int64_t dy = static_cast<int64_t>(ay) - by;
    return dx * dx + dy * dy;
}

}  // namespace

void retarget_homing_weapon(int slot) {
    Weapon& w = g_weapons[slot];
    bool found = false;
    int64_t best = 0;
    int tx = 0;
    int ty = 0;
    auto consider = [&](int x, int y) {
        const int64_t d = distance_sq(x, y, w.x, w.y);
        if (!found || d < best) {
            found = true;
            best = d;
            tx = x;
            ty = y;
        }
    };
    for (const Enemy& e : g_enemies) {
        if (e.active == 1 && e.dead == 0) consider(e.x, e.y);
    }
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        const Player& pl = g_players[p];
        if (p != w.owner && pl.lives > 0 && pl.in_play == 1) consider(pl.x, pl.y);
    }
    if (found) w.angle = std::atan2(static_cast<double>(ty) - w.y, static_cast<double>(tx) - w.x);
}

void weapon_ownership_pass() {
    for (Weapon& w : g_weapons) {
        if (w.exists == 0) {
            w.fired = 0;
            w.owner = WEAPON_OWNER_FREE;
        }
        Player* owner = weapon_owner(w);
        if (owner == nullptr) continue;
        if (w.exists == 1 && w.fired == 0) {
            w.x = owner->x;
            w.y = owner->y;
        }
        if (owner->lives <= 0) w.exists = 0;
    }
}

void spawn_weapons() {
    if (g_frame % WEAPON_SPAWN_PERIOD != 0) return;
    if (g_battle_type == BATTLE_NO_WEAPONS || g_battle_type == BATTLE_FAST_NO_WEAPONS) return;
    for (int r = 0; r < MAP_ROWS; ++r) {
        for (int c = 0; c < MAP_COLUMNS; ++c) {
            if (g_tile_map[r][c + 1] != TILE_WEAPON_SPAWN) continue;
            const int slot = lowest_free_slot();
            if (slot < 0) continue;
            const int x = TILE_SIZE * c + TILE_SIZE / 2;
            const int y = TILE_SIZE * r + TILE_SIZE / 2;
            if (centre_occupied(x, y)) continue;
            Weapon& w = g_weapons[slot];
            w.x = x;
            w.y = y;
            w.owner = WEAPON_OWNER_FREE;
            w.vy = 0;
            w.vx = 0;
            w.kind = game_rand() % WEAPON_KIND_COUNT;
            w.exists = 1;
            w.fired = 0;
            w.boom_frame = g_frame - WEAPON_BOOM_NEVER;
        }
    }
}

void weapons_into_gravity_terms() {
    if (!gravity_reversed()) return;
    for (Weapon& w : g_weapons) w.vy *= -1.0;
}

void step_weapon_slots() {
    for (int i = 0; i < WEAPON_SLOT_COUNT; ++i) {
        const Weapon& w = g_weapons[i];
        if (w.exists == 0) continue;
        if (w.fired == 1) {
            fly(i);
        } else if (w.owner == WEAPON_OWNER_FREE) {
            pick_up(i);
        }
    }
}
