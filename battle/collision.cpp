// Tile collision for players, drop shots and enemies.
#include "battle/collision.h"

#include "battle/battle_steps.h"
#include "battle/records.h"
#include "battle/stage.h"

namespace {

// Under reversed gravity a landing multiplies vy by this, and under normal gravity a ceiling hit
// does: a vy of 4 becomes -0.6, a small rebound back.
constexpr double COLLISION_FLOOR_BOUNCE = -0.15;
// Applied only while airborne: a vx of 3 becomes -2.94, reversed at nearly full speed; a grounded
// body just stops.
constexpr double COLLISION_WALL_BOUNCE = -0.98;
// Replaces vy outright whatever the gravity sign, so a pad always throws the body toward smaller
// y.
constexpr double COLLISION_JUMP_PAD_SPEED = -10.5;
// Points per bottom corner standing in a score area while vy is nonzero, granted only on steps
// that are multiples of COLLISION_AREA_PERIOD: both corners in a bonus area on step 10 give +20.
constexpr int32_t COLLISION_AREA_POINTS = 10;
constexpr int COLLISION_AREA_PERIOD = 5;

struct Corner {
    double x;
    double y;
};

// Corners of the body at (x, y) with the given half side.
Corner bottom_left(int32_t x, int32_t y, int32_t half) {
    // half is the integer half of the size, so a body of size 15 has its corners 7 pixels from its
    // centre.
    return {static_cast<double>(x) - half, static_cast<double>(y) + half};
}
Corner bottom_right(int32_t x, int32_t y, int32_t half) {
    return {static_cast<double>(x) + half, static_cast<double>(y) + half};
}
Corner top_left(int32_t x, int32_t y, int32_t half) {
    return {static_cast<double>(x) - half, static_cast<double>(y) - half};
}
Corner top_right(int32_t x, int32_t y, int32_t half) {
    return {static_cast<double>(x) + half, static_cast<double>(y) - half};
}

// A vertical-pass probe: no horizontal displacement, the shared vertical one.
int probe_vertical(Corner c, double& dy) {
    // With sx at zero a block hit can only shorten dy; if dy is also zero inside a block the probe
    // reports PROBE_CEILING.
    double sx = 0.0;
    return probe_tile(c.x, c.y, sx, dy);
}

// A horizontal-pass probe: the shared horizontal displacement, no vertical one.
int probe_horizontal(Corner c, double& dx) {
    // With sy at zero a block hit shortens dx alone; a zero dx inside a block gives PROBE_CEILING,
    // which the horizontal pass never tests for.
    double sy = 0.0;
    return probe_tile(c.x, c.y, dx, sy);
}

bool cell_is_block(double x, double y) {
    return tile_at(x, y) == TILE_BLOCK;
}

// Points for a foot in a score area go to the player standing exactly where the body is.
int score_target(int32_t x, int32_t y, uint8_t facing) {
    // The loop has no break, so the highest-indexed matching player wins; a body no player matches
    // exactly, such as an enemy, gives -1 and earns nothing.
    int target = -1;
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        const Player& player = g_players[p];
        if (player.x == x && player.y == y && player.facing == facing) target = p;
    }
    return target;
}

void add_area_points(int target, int32_t points) {
    if (target < 0) return;
    g_players[target].score = add_clamped(g_players[target].score, points);
}

void wall_left(uint8_t airborne, double& vx, uint8_t& facing) {
    // The two wall helpers differ only in the facing they set after a bounce: 1 off a left wall, 0
    // off a right wall.
    if (airborne == 1) {
        vx *= COLLISION_WALL_BOUNCE;
        facing = 1;
    } else {
        vx = 0.0;
    }
}

void wall_right(uint8_t airborne, double& vx, uint8_t& facing) {
    if (airborne == 1) {
        vx *= COLLISION_WALL_BOUNCE;
        facing = 0;
    } else {
        vx = 0.0;
    }
}

}  // namespace

int32_t trunc_to_int32(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return INT32_MAX;
    if (value <= -2147483648.0) return INT32_MIN;
    // Inside the range the cast truncates toward zero: -3.7 gives -3.
    return static_cast<int32_t>(value);
}

int32_t add_clamped(int32_t x, int32_t delta) {
    // The 64-bit sum cannot overflow, so INT32_MAX + 5 is caught and gives INT32_MAX.
    int64_t sum = static_cast<int64_t>(x) + delta;
    if (sum > INT32_MAX) return INT32_MAX;
    if (sum < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(sum);
}

int probe_tile(double x0, double y0, double& sx, double& sy) {
    MapCell cell = map_cell_at(x0 + sx, y0 + sy);
    // Each map row carries a wrap column on each side, so map column c lives at index c + 1;
    // points off the map read as empty.
    int32_t value = cell.on_map ? g_tile_map[cell.row][cell.column + 1] : TILE_EMPTY;
    if (value == TILE_BLOCK) {
        // Vertical displacement is tested first, so when both are nonzero only sy is shortened.
        // Example: y0 = 90, sy = 8 reaches row 3 (96..127); sy becomes 96 - 90 - 1 = 5, stopping
        // one pixel above the block.
        if (sy > 0) {
            sy = static_cast<double>(TILE_SIZE) * cell.row - y0 - 1;
            return PROBE_FLOOR;
        }
        // Example: y0 = 70, sy = -8 reaches row 1 (32..63); sy becomes 64 - 70 + 1 = -5, so the
        // point stops at 65 and row 64 stays free.
        if (sy < 0) {
            sy = static_cast<double>(TILE_SIZE) * (cell.row + 1) - y0 + 1;
            return PROBE_CEILING;
        }
        // Example: x0 = 90, sx = 8 enters column 3; sx becomes 96 - 90 - 1 = 5, one pixel short of
        // the block.
        if (sx > 0) {
            sx = static_cast<double>(TILE_SIZE) * cell.column - x0 - 1;
            return PROBE_WALL_RIGHT;
        }
        if (sx < 0) {
            sx = static_cast<double>(TILE_SIZE) * (cell.column + 1) - x0 + 1;
            return PROBE_WALL_LEFT;
        }
        return PROBE_CEILING;
    }
    // Non-block tiles only report; the displacement is left as it is. TILE_WEAPON_SPAWN and any
    // other value give PROBE_NONE.
    switch (value) {
        case TILE_JUMP_PAD:
            return PROBE_JUMP_PAD;
        case TILE_BONUS_AREA:
            return PROBE_BONUS_AREA;
        case TILE_PENALTY_AREA:
            return PROBE_PENALTY_AREA;
        default:
            return PROBE_NONE;
    }
}

int32_t point_hits_enemy(double px, double py, double d) {
    // The tested point lies halfway along the vertical displacement. The box is closed at its
    // bottom and left edges and open at its top and right ones; index + 1 is returned so that 0
    // means no hit.
    double q = py + d * 0.5;
    for (int i = 0; i < ENEMY_COUNT; ++i) {
        const Enemy& e = g_enemies[i];
        if (e.dead != 0 || e.active != 1) continue;
        int32_t h = e.size / 2;
        double top = static_cast<double>(e.y) - h;
        double bottom = static_cast<double>(e.y) + h;
        double left = static_cast<double>(e.x) - h;
        double right = static_cast<double>(e.x) + h;
        if (top < q && q <= bottom && left <= px && px < right) return i + 1;
    }
    return 0;
}

// The vertical pass moves y before the horizontal pass probes from the new height; the ground test
// then uses the final position and the enemy test comes last. Corners share dy or dx, so each
// starts from what the one before left.
int32_t move_with_collision(int32_t& x, int32_t& y, double& vy, double& vx, int32_t size,
                            uint8_t& airborne, uint8_t& facing, double dx, double dy) {
    const int32_t half = size / 2;
    // The ground test uses the exact half: size 15 gives 7.5 against the corners' 7.
    const double span = size * 0.5;

    // Vertical pass.
    if (probe_vertical(bottom_left(x, y, half), dy) == PROBE_FLOOR) {
        // dy is shared, so after this corner shortens it the right corner stops one pixel short of
        // a block in the same row and does not change vy again.
        vy = gravity_reversed() ? vy * COLLISION_FLOOR_BOUNCE : 0.0;
    }
    if (probe_vertical(bottom_right(x, y, half), dy) == PROBE_FLOOR) {
        vy = gravity_reversed() ? vy * COLLISION_FLOOR_BOUNCE : 0.0;
    }
    if (probe_vertical(top_left(x, y, half), dy) == PROBE_CEILING) {
        vy = gravity_reversed() ? 0.0 : vy * COLLISION_FLOOR_BOUNCE;
    }
    if (probe_vertical(top_right(x, y, half), dy) == PROBE_CEILING) {
        vy = gravity_reversed() ? 0.0 : vy * COLLISION_FLOOR_BOUNCE;
    }
    // A landing earlier in this call under normal gravity has zeroed vy, so the pad does not
    // launch on that same call.
    if (probe_vertical(bottom_left(x, y, half), dy) == PROBE_JUMP_PAD && vy != 0.0) {
        vy = COLLISION_JUMP_PAD_SPEED;
    }
    if (probe_vertical(bottom_right(x, y, half), dy) == PROBE_JUMP_PAD && vy != 0.0) {
        vy = COLLISION_JUMP_PAD_SPEED;
    }
    // Found once, before the move, from the body's old position and facing.
    const int target = score_target(x, y, facing);
    const bool area_step = g_frame % COLLISION_AREA_PERIOD == 0;
    if (probe_vertical(bottom_left(x, y, half), dy) == PROBE_BONUS_AREA && vy != 0.0 && area_step) {
        add_area_points(target, COLLISION_AREA_POINTS);
    }
    if (probe_vertical(bottom_right(x, y, half), dy) == PROBE_BONUS_AREA && vy != 0.0 &&
        area_step) {
        add_area_points(target, COLLISION_AREA_POINTS);
    }
    if (probe_vertical(bottom_left(x, y, half), dy) == PROBE_PENALTY_AREA && vy != 0.0 &&
        area_step) {
        add_area_points(target, -COLLISION_AREA_POINTS);
    }
    if (probe_vertical(bottom_right(x, y, half), dy) == PROBE_PENALTY_AREA && vy != 0.0 &&
        area_step) {
        add_area_points(target, -COLLISION_AREA_POINTS);
    }
    // Truncated: a dy of 5.9 moves 5 pixels.
    y = add_clamped(y, trunc_to_int32(dy));

    // Horizontal pass, at the new height.
    if (probe_horizontal(bottom_left(x, y, half), dx) == PROBE_WALL_LEFT) {
        wall_left(airborne, vx, facing);
    }
    if (probe_horizontal(bottom_right(x, y, half), dx) == PROBE_WALL_RIGHT) {
        wall_right(airborne, vx, facing);
    }
    if (probe_horizontal(top_left(x, y, half), dx) == PROBE_WALL_LEFT) {
        wall_left(airborne, vx, facing);
    }
    if (probe_horizontal(top_right(x, y, half), dx) == PROBE_WALL_RIGHT) {
        wall_right(airborne, vx, facing);
    }
    x = add_clamped(x, trunc_to_int32(dx));

    // Ground test: the row just beyond the feet, or beyond the head under reversed gravity
    // (two pixels, since a body stopped under a block keeps one free row above it).
    const double ground_y =
        gravity_reversed() ? static_cast<double>(y) - span - 2 : static_cast<double>(y) + span + 1;
    // Either edge over a block grounds the body; airborne then chooses bounce or stop at walls on
    // the next call.
    const bool grounded = cell_is_block(static_cast<double>(x) - span, ground_y) ||
                          cell_is_block(static_cast<double>(x) + span, ground_y);
    airborne = grounded ? 0 : 1;

    // Enemy contact with the shortened vertical displacement.
    if (point_hits_enemy(bottom_left(x, y, half).x, bottom_left(x, y, half).y, dy) != 0) return 1;
    if (point_hits_enemy(bottom_right(x, y, half).x, bottom_right(x, y, half).y, dy) != 0) {
        return 1;
    }
    if (point_hits_enemy(top_left(x, y, half).x, top_left(x, y, half).y, dy) != 0) return 1;
    if (point_hits_enemy(top_right(x, y, half).x, top_right(x, y, half).y, dy) != 0) return 1;
    return 0;
}
