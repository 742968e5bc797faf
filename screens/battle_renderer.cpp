// The battle picture of one frame, drawn from the game tables alone: background,
// spawn glows, tiles, explosions, score bars, life icons, off-screen arrows, weapons,
// enemies, items, tags, players, the stage effect and the remaining time.
//
// It only reads game state. On the network client every table arrives from the peer,
// so each value that picks an image (stage, kinds, facing, tile values) is checked and
// a value outside its table draws nothing for that object; arithmetic on peer values is
// done where it cannot overflow.
#include "screens/battle_renderer.h"

#include <cmath>
#include <cstdint>

#include "battle/records.h"
#include "platform/kit.h"
#include "screens/screen_drawing.h"
#include "shell/assets.h"

namespace {

// The game's own value of pi, as a decimal constant (not the exact value).
constexpr double RENDER_HALF_TURN = 3.1415926;
constexpr double RENDER_QUARTER_TURN = 1.5707963;
constexpr double RENDER_EIGHTH_TURN = 0.78539815;
constexpr double RENDER_LANCE_LEFT_ANGLE = -2.35619445;

constexpr int RENDER_ICON_LIMIT = 10;
constexpr int RENDER_GLOW_STEPS = 60;
constexpr int RENDER_EXPLOSION_STEPS = 15;
constexpr int RENDER_BUBBLE_ALPHA = 160;
constexpr int RENDER_AREA_ALPHA = 200;
constexpr int RENDER_BACKGROUND_GREY = 90;
constexpr int RENDER_POINTS_PER_LIFE = 10000;
constexpr int RENDER_TAG_OFFSET = 21;
constexpr int RENDER_RAIN_LENGTH = 50;
// A petal's corners lie about 23 px from its centre and only turn (single precision lets
// them creep out by under 1% an hour); a corner farther out than this in either direction
// comes from a peer's numbers, and a screen of such petals would cost seconds a frame.
constexpr float RENDER_PETAL_REACH = 32.0f;

constexpr int RENDER_STAGE_PETALS = 2;
constexpr int RENDER_STAGE_GRAVITY = 3;
constexpr int RENDER_STAGE_SNOW = 4;
constexpr int RENDER_STAGE_RAIN = 5;
constexpr int RENDER_STAGE_LIGHT = 7;

// What every layer shares, worked out once at the start of a call.
struct PictureValues {
    bool reversed;
    double turn_angle;
    int light;
    double spin;     // T
    int walk_phase;  // 0-3, or outside when g_frame is negative (from a peer)
};

PictureValues picture_values() {
    PictureValues v{};
    v.reversed = g_stage == RENDER_STAGE_GRAVITY && g_particles[0].dir == -1;
    v.turn_angle = v.reversed ? RENDER_HALF_TURN : 0.0;
    v.light = g_stage == RENDER_STAGE_LIGHT ? g_particles[0].x : 255;
    v.spin = (g_frame / 3) * RENDER_HALF_TURN * 0.0625;
    v.walk_phase = walk_phase();
    return v;
}

bool stage_valid() {
    return g_stage >= 0 && g_stage < STAGE_COUNT;
}

// v + d when it fits an int32; positions from a peer may lie anywhere.
bool shifted(int32_t v, int32_t d, int* out) {
    return !__builtin_add_overflow(v, d, out);
}

// Truncates a double toward zero when the result fits an int32 (petal corners are
// floats from a peer and may be huge or not numbers at all).
bool truncated(double v, int* out) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) return false;
    *out = static_cast<int>(v);
    return true;
}

// A bubble spun both ways about its point (16, 20), at scale 1.5.
void draw_bubble_pair(int x, int y, double first_angle, int handle) {
    gfx_draw_image_rotated_pivot(x, y, 16, 20, 1.5, first_angle, handle, 1, 0);
    gfx_draw_image_rotated_pivot(x, y, 16, 20, 1.5, -first_angle, handle, 1, 0);
}

void draw_background(const PictureValues& v) {
    if (g_stage == RENDER_STAGE_LIGHT) {
        gfx_set_tint(v.light, v.light, v.light);
    } else {
        gfx_set_tint(RENDER_BACKGROUND_GREY, RENDER_BACKGROUND_GREY, RENDER_BACKGROUND_GREY);
    }
    if (stage_valid()) draw_centred(g_background_images[g_stage], 320, 240);
    gfx_set_tint(255, 255, 255);
}

// The glow shrinks through zero and comes back turned as the entry step nears.
void draw_spawn_glows() {
    for (const Enemy& e : g_enemies) {
        int64_t d = int64_t{e.spawn_frame} - g_frame;
        if (d <= 0 || d >= RENDER_GLOW_STEPS) continue;
        int steps = static_cast<int>(d);
        double scale = steps + 1 - RENDER_GLOW_STEPS / steps;
        draw_centred(g_spawn_glow_image, e.x, e.y, scale);
    }
}

void draw_explosions() {
    for (const Weapon& w : g_weapons) {
        if (int64_t{w.boom_frame} <= int64_t{g_frame} - RENDER_EXPLOSION_STEPS) continue;
        draw_centred(g_explosion_image, w.x, w.y, 12.0);
    }
}

struct BarEnds {
    int white_from, white_to, green_from;
};
constexpr BarEnds RENDER_BARS[PLAYER_COUNT] = {
    {5, 100, 5}, {185, 280, 185}, {455, 360, 455}, {635, 540, 635}};

void draw_score_bars() {
    unsigned white = gfx_make_color(255, 255, 255);
    unsigned green = gfx_make_color(140, 255, 140);
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        const Player& pl = g_players[p];
        if (!pl.in_play) continue;
        const BarEnds& bar = RENDER_BARS[p];
        gfx_draw_rect(bar.white_from, 25, bar.white_to, 40, white, 1);
        int64_t threshold = (int64_t{pl.next_life_at} - 1) * RENDER_POINTS_PER_LIFE;
        if (pl.score <= threshold) continue;
        int64_t r = (int64_t{pl.score} + 1) % RENDER_POINTS_PER_LIFE;
        double f = r == 0 ? 0.0 : 90.0 / (double{RENDER_POINTS_PER_LIFE} / static_cast<double>(r));
        double green_to = 0.0;
        switch (p) {
            case 0:
                green_to = 10 + f;
                break;
            case 1:
                green_to = 190 + f;
                break;
            case 2:
                green_to = 640 - (190 + f);
                break;
            default:
                green_to = 640 - (10 + f);
                break;
        }
        gfx_draw_rect(bar.green_from, 25, static_cast<int>(green_to), 40, green, 1);
    }
}

void draw_life_icons(const PictureValues& v) {
    if (v.walk_phase < 0 || v.walk_phase >= SCREEN_WALK_PHASES) return;
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        const Player& pl = g_players[p];
        int frame = walk_frame(p < 2 ? SCREEN_FACING_RIGHT : 0);
        for (int n = 0; n < RENDER_ICON_LIMIT; ++n) {
            if (pl.lives <= n || !pl.in_play) continue;
            int x = 0;
            switch (p) {
                case 0:
                    x = 10 + 10 * n;
                    break;
                case 1:
                    x = 190 + 10 * n;
                    break;
                case 2:
                    x = 450 - 10 * n;
                    break;
                default:
                    x = 630 - 10 * n;
                    break;
            }
            draw_centred(g_character_frames[p][frame], x, 10);
        }
    }
}

void draw_off_screen_arrows() {
    for (const Player& pl : g_players) {
        if (pl.lives <= 0) continue;
        if (pl.x > GFX_SCREEN_W) {
            if (pl.y < 0) {
                draw_centred(g_arrow_image, 624, 16, 1.0, RENDER_EIGHTH_TURN);
            } else {
                draw_centred(g_arrow_image, 624, pl.y, 1.0, RENDER_QUARTER_TURN);
            }
        } else if (pl.y < 0) {
            draw_centred(g_arrow_image, pl.x, 16);
        }
        if (pl.x < 0) {
            if (pl.y < 0) {
                draw_centred(g_arrow_image, 16, 16, 1.0, -RENDER_EIGHTH_TURN);
            } else {
                draw_centred(g_arrow_image, 16, pl.y, 1.0, -RENDER_QUARTER_TURN);
            }
        }
    }
}

struct WeaponLook {
    double lying_scale;
    double flying_scale;
};
constexpr WeaponLook RENDER_WEAPON_LOOKS[WEAPON_KIND_COUNT] = {{1.2, 1.2}, {1.0, 1.0}, {1.2, 1.2},
                                                               {1.2, 1.2}, {1.1, 1.0}, {1.2, 1.2}};

double lying_angle(int kind, const PictureValues& v) {
    return kind == WEAPON_HOMING ? 0.0 : v.turn_angle;
}

double flying_angle(const Weapon& w, const PictureValues& v) {
    switch (w.kind) {
        case WEAPON_ARC_SHOT:
        case WEAPON_BOMB:
            return v.spin + v.turn_angle;
        case WEAPON_LANCE:
            return w.dir == 1 ? RENDER_EIGHTH_TURN : RENDER_LANCE_LEFT_ANGLE;
        case WEAPON_HOMING:
            return (g_frame / 3) * RENDER_HALF_TURN * 0.125;
        default:
            return v.turn_angle;
    }
}

void draw_weapons(const PictureValues& v) {
    for (const Weapon& w : g_weapons) {
        if (!w.exists) continue;
        if (w.kind < 0 || w.kind >= WEAPON_KIND_COUNT) continue;
        const WeaponLook& look = RENDER_WEAPON_LOOKS[w.kind];
        int image = g_weapon_images[w.kind];
        if (w.owner == WEAPON_OWNER_FREE) {
            gfx_set_blend_mode(GFX_BLEND_ALPHA, RENDER_BUBBLE_ALPHA);
            draw_bubble_pair(w.x, w.y, v.spin, g_weapon_images[6]);
            gfx_set_blend_mode(GFX_BLEND_NONE, 0);
            draw_centred(image, w.x, w.y, look.lying_scale, lying_angle(w.kind, v));
        } else if (w.fired) {
            draw_centred(image, w.x, w.y, look.flying_scale, flying_angle(w, v));
        }
        // A carried weapon shows only as the bubble round its holder.
    }
}

void draw_enemies(const PictureValues& v) {
    for (const Enemy& e : g_enemies) {
        if (e.dead != 0 || !e.active) continue;
        if (e.kind < 0 || e.kind >= ENEMY_KIND_COUNT) continue;
        draw_centred(g_enemy_images[e.kind], e.x, e.y, 1.0, v.turn_angle);
    }
}

void draw_items(const PictureValues& v) {
    for (const Item& it : g_items) {
        if (it.hidden) continue;
        if (it.kind < 0 || it.kind >= ITEM_KIND_COUNT) continue;
        gfx_set_blend_mode(GFX_BLEND_ALPHA, RENDER_BUBBLE_ALPHA);
        draw_centred(g_item_bubble_image, it.x, it.y, 1.5, v.turn_angle);
        gfx_set_blend_mode(GFX_BLEND_NONE, 0);
        draw_centred(g_item_images[it.kind], it.x, it.y, 1.0, v.turn_angle);
    }
}

void draw_tags(const PictureValues& v) {
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        const Player& pl = g_players[p];
        if (!pl.in_play || pl.lives <= 0) continue;
        int y = 0;
        if (!shifted(pl.y, v.reversed ? RENDER_TAG_OFFSET : -RENDER_TAG_OFFSET, &y)) continue;
        gfx_set_blend_mode(GFX_BLEND_ALPHA, 255);
        draw_centred(g_tag_images[p], pl.x, y, 1.0, v.reversed ? v.turn_angle : 0.0);
        gfx_set_blend_mode(GFX_BLEND_NONE, 0);
    }
}

bool blink_on() {
    if (g_battle_type == BATTLE_FAST || g_battle_type == BATTLE_FAST_NO_WEAPONS) {
        return g_frame % 4 == 0 || g_frame % 4 == 1;
    }
    return g_frame % 2 == 0;
}

void draw_players(const PictureValues& v) {
    if (v.walk_phase < 0 || v.walk_phase >= SCREEN_WALK_PHASES) return;
    bool blink = blink_on();
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        const Player& pl = g_players[p];
        if (!pl.in_play || pl.lives <= 0) continue;
        if (pl.invincible && !blink) continue;
        if (pl.facing > 1) continue;
        if (pl.held_weapon != NO_WEAPON) {
            gfx_set_blend_mode(GFX_BLEND_ALPHA, RENDER_BUBBLE_ALPHA);
            draw_bubble_pair(pl.x, pl.y, -v.spin, g_weapon_images[7]);
            gfx_set_blend_mode(GFX_BLEND_NONE, 0);
        }
        // Turned by half a turn, the other facing's frame looks the way he faces.
        int facing = v.reversed ? 1 - pl.facing : pl.facing;
        int frame = walk_frame(facing);
        draw_centred(g_character_frames[p][frame], pl.x, pl.y, 1.5,
                     v.reversed ? v.turn_angle : 0.0);
    }
}

void draw_petals(int image) {
    gfx_set_blend_mode(GFX_BLEND_ADD, 150);
    for (const StageParticle& s : g_particles) {
        if (s.waiting != 0) continue;
        double px = static_cast<float>(s.x);
        double py = static_cast<float>(s.y);
        int c[4][2];
        bool fits = true;
        for (int k = 0; k < 4 && fits; ++k) {
            fits = std::fabs(s.corners[k][0]) <= RENDER_PETAL_REACH &&
                   std::fabs(s.corners[k][1]) <= RENDER_PETAL_REACH &&
                   truncated(px + s.corners[k][0], &c[k][0]) &&
                   truncated(py + s.corners[k][1], &c[k][1]);
        }
        if (!fits) continue;
        gfx_draw_quad_image(c[0][0], c[0][1], c[1][0], c[1][1], c[2][0], c[2][1], c[3][0], c[3][1],
                            image, 1);
    }
    gfx_set_blend_mode(GFX_BLEND_NONE, 0);
}

void draw_snow(int image) {
    gfx_set_blend_mode(GFX_BLEND_ADD, 150);
    for (const StageParticle& s : g_particles) {
        if (s.waiting != 0) continue;
        draw_centred(image, s.x, s.y, 1.4);
    }
    gfx_set_blend_mode(GFX_BLEND_NONE, 0);
}

// Each drop is a white streak one pixel wide that ends at the drop.
void draw_rain() {
    gfx_set_blend_mode(GFX_BLEND_ALPHA, 100);
    for (const StageParticle& s : g_particles) {
        if (s.waiting != 0) continue;
        int right = 0;
        int top = 0;
        if (!shifted(s.x, 1, &right) || !shifted(s.y, -RENDER_RAIN_LENGTH, &top)) continue;
        gfx_draw_quad_image(s.x, top, right, top, right, s.y, s.x, s.y, g_white_image, 1);
    }
    gfx_set_blend_mode(GFX_BLEND_NONE, 0);
}

void draw_stage_effect() {
    switch (g_stage) {
        case RENDER_STAGE_PETALS:
            draw_petals(g_effect_images[g_stage]);
            break;
        case RENDER_STAGE_SNOW:
            draw_snow(g_effect_images[g_stage]);
            break;
        case RENDER_STAGE_RAIN:
            draw_rain();
            break;
        default:
            break;
    }
}

void draw_remaining_time() {
    if (g_time_limit == -1) return;
    unsigned white = gfx_make_color(255, 255, 255);
    text_draw_format(290, 40, white, "残り時間");
    int64_t r = int64_t{g_time_limit} - g_frame;
    text_draw_format(320, 55, white, "%d:%2.2d", static_cast<int>((r / 60) / 60),
                     static_cast<int>((r / 60) % 60));
}

}  // namespace

void draw_tile_map() {
    unsigned white = gfx_make_color(255, 255, 255);
    unsigned grey = gfx_make_color(100, 100, 100);
    int block_image = stage_valid() ? g_tile_images[g_stage] : 0;
    for (int i = 0; i < MAP_ROWS; ++i) {
        for (int j = 1; j <= MAP_COLUMNS; ++j) {
            int cell = g_tile_map[i][j];
            int cx = 16 + TILE_SIZE * (j - 1);
            int cy = 16 + TILE_SIZE * i;
            bool area = cell == TILE_BONUS_AREA || cell == TILE_PENALTY_AREA;
            if (cell == TILE_BLOCK && stage_valid()) draw_centred(block_image, cx, cy);
            if (cell == TILE_JUMP_PAD) draw_centred(g_jump_pad_image, cx, cy);
            gfx_set_blend_mode(GFX_BLEND_ALPHA, RENDER_AREA_ALPHA);
            if (area) {
                gfx_draw_rect(cx - 16, cy - 16, cx + 16, cy + 16,
                              cell == TILE_BONUS_AREA ? white : grey, 1);
            }
            gfx_set_blend_mode(GFX_BLEND_NONE, 255);
            if (area) draw_centred(g_area_frame_image, cx, cy);
        }
    }
}

void draw_battle() {
    const PictureValues v = picture_values();
    draw_background(v);
    draw_spawn_glows();
    if (g_stage == RENDER_STAGE_LIGHT) gfx_set_tint(v.light, v.light, v.light);
    draw_tile_map();
    gfx_set_tint(255, 255, 255);
    draw_explosions();
    draw_score_bars();
    draw_life_icons(v);
    draw_off_screen_arrows();
    draw_weapons(v);
    draw_enemies(v);
    draw_items(v);
    draw_tags(v);
    draw_players(v);
    draw_stage_effect();
    draw_remaining_time();
}
