// Movement through the tile map: the corner probe, the enemy point test and the move
// of a square body with landing, ceiling, jump-pad, score-area, wall and ground rules.
#pragma once

#include <cstdint>

constexpr int PROBE_NONE = 0;
constexpr int PROBE_WALL_RIGHT = 1;
constexpr int PROBE_WALL_LEFT = 2;
constexpr int PROBE_FLOOR = 3;
constexpr int PROBE_CEILING = 4;
constexpr int PROBE_JUMP_PAD = 5;
constexpr int PROBE_BONUS_AREA = 6;
constexpr int PROBE_PENALTY_AREA = 7;

// Checks the point (x0 + sx, y0 + sy) against the map. In a block it shortens sy (or sx
// when sy is 0) so that the point stops at the block's edge; returns a PROBE_ value.
int probe_tile(double x0, double y0, double& sx, double& sy);

// 1 + the index of the first present enemy whose box holds (px, py + d / 2), or 0.
int32_t point_hits_enemy(double px, double py, double d);

// Moves a square body of the given size by (dx, dy), clamped at blocks, applying the
// landing, ceiling, jump-pad, score-area, wall and ground rules to the passed fields.
// Returns 1 when a corner of the moved body touches a present enemy.
int32_t move_with_collision(int32_t& x, int32_t& y, double& vy, double& vx, int32_t size,
                            uint8_t& airborne, uint8_t& facing, double dx, double dy);

// Truncates toward zero; values beyond the 32-bit range are clamped to it (NaN gives 0).
int32_t trunc_to_int32(double value);

// x + delta, clamped to the 32-bit range rather than wrapping.
int32_t add_clamped(int32_t x, int32_t delta);
