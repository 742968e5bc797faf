// The item step: items appear, are taken (invincibility, the volley of all six
// weapons, an extra life), sway and rise, wrap, leave the screen and are re-armed
// every 750 steps with fresh random values.
#include "battle/items.h"

#include <cmath>

#include "battle/battle_steps.h"
#include "battle/collision.h"
#include "battle/step.h"
#include "shell/assets.h"
#include "shell/random.h"

namespace {

// Items are 30-pixel squares, from it.x - 15 inclusive to it.x + 15 exclusive.
constexpr int ITEM_HALF = 15;
constexpr int ITEM_BODY_HALF = 14;  // the player's body as the items see it
constexpr int ITEM_INVINCIBLE_STEPS = 540;
// Re-arming happens only on steps that are multiples of 750, and only to items hidden then.
constexpr int ITEM_REARM_PERIOD = 750;
// The random delay is 0..1499 steps after re-arming, and 0..749 in the types without weapons.
constexpr int ITEM_DELAY_RANGE = 1500;
constexpr int ITEM_START_Y = 512;
constexpr int ITEM_START_Y_REVERSED = -32;
constexpr int ITEM_TOP_LINE = -128;
constexpr int ITEM_BOTTOM_LINE_REVERSED = 608;
constexpr int ITEM_WRAP_RIGHT = 654;
constexpr int ITEM_WRAP_LEFT = -14;
constexpr int ITEM_WRAP_SPAN = 668;
constexpr double ITEM_PI = 3.1415926;
// The sine's argument grows by pi every 60 steps, so one sway cycle takes 120 steps.
constexpr int ITEM_SWAY_STEPS = 60;
constexpr int ITEM_BOOM_NEVER = 50;
constexpr int ITEM_TURNING_STAGE = 3;

bool without_weapons() {
    return g_battle_type == BATTLE_NO_WEAPONS || g_battle_type == BATTLE_FAST_NO_WEAPONS;
}

int free_weapon_slot() {
    for (int i = 0; i < WEAPON_SLOT_COUNT; ++i) {
        if (g_weapons[i].exists == 0) return i;
    }
    return -1;
}

// One weapon of every kind, thrown at once from the player's centre; kinds that find
// no free slot are skipped.
void fire_volley(int p) {
    const Player& pl = g_players[p];
    for (int k = 0; k < WEAPON_KIND_COUNT; ++k) {
        const int slot = free_weapon_slot();
        // A full table skips the kind; since this loop only fills slots, every later kind is
        // skipped too.
        if (slot < 0) continue;
        Weapon& w = g_weapons[slot];
        w.x = pl.x;
        w.y = pl.y;
        w.vy = 0;
        w.vx = 0;
        w.owner = p;
        w.kind = k;
        w.exists = 1;
        w.fired = 1;
        w.dir = pl.facing;
        // The gravity flip comes after the throw speed so it acts on the vy that apply_throw_speed
        // set.
        apply_throw_speed(w, pl.facing);
        if (gravity_reversed()) w.vy = -w.vy;
        w.boom_frame = g_frame - ITEM_BOOM_NEVER;
    }
}

void give_item(int p, int kind) {
    Player& pl = g_players[p];
    // ITEM_NONE_TAKEN and any other unknown kind fall to default and give nothing.
    switch (kind) {
        case ITEM_INVINCIBLE:
            pl.invincible = 1;
            pl.invincible_until = g_frame + ITEM_INVINCIBLE_STEPS;
            play_sound(SOUND_INVINCIBLE);
            break;
        case ITEM_ALL_WEAPONS:
            fire_volley(p);
            break;
        case ITEM_EXTRA_LIFE:
            pl.lives += 1;
            play_sound(SOUND_EXTRA_LIFE);
            break;
        default:
            break;
    }
}

void pick_up_pass() {
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        const Player& pl = g_players[p];
        if (pl.in_play != 1 || pl.lives <= 0) continue;
        give_item(p, pick_up_item(pl.x, pl.y, pl.dy));
    }
}

void move_item(Item& it) {
    // sway is recomputed from the step, not accumulated, and added to x each step as a speed:
    // amplitude 9, phase 0, step 30 gives sin(pi/2) times 9, so 9 pixels right.
    it.sway = std::sin((it.sway_phase + g_frame) * ITEM_PI / ITEM_SWAY_STEPS) * it.sway_amp;
    it.x += trunc_to_int32(it.sway);
    if (g_frame % 2 != 0) return;
    const int r = trunc_to_int32(it.rise);
    // rise is 1 or 2 pixels per even step; stage 3 doubles it and sends items down while gravity
    // is reversed.
    if (g_stage != ITEM_TURNING_STAGE) {
        it.y -= r;
    } else if (gravity_reversed()) {
        it.y += 2 * r;
    } else {
        it.y -= 2 * r;
    }
}

void rearm_item(Item& it) {
    int kind = game_rand() % 5;
    // Draws 3 and 4 both become ITEM_ALL_WEAPONS, so three of the five values give it.
    it.kind = kind >= ITEM_KIND_COUNT ? ITEM_ALL_WEAPONS : kind;
    it.appear_frame = g_frame + game_rand() % ITEM_DELAY_RANGE;
    // The types without weapons always get the volley item; the earlier draws are overwritten but
    // still use up random numbers.
    if (without_weapons()) {
        it.kind = ITEM_ALL_WEAPONS;
        it.appear_frame = g_frame + (game_rand() % ITEM_DELAY_RANGE) / 2;
    }
    it.x = game_rand() % 640;
    it.sway = 0.0;
    // hidden stays set; the item shows only when g_frame equals appear_frame. A delay of 0 sets it
    // to this step, already checked at the top of the pass, so the item waits for the next re-arm.
    it.y = ITEM_START_Y;
    it.rise = game_rand() % 2 + 1;
    it.sway_amp = game_rand() % 6 + 4;
    it.sway_phase = game_rand() % 60;
}

}  // namespace

int point_hits_item(double px, double py, double dy) {
    const double qy = py + dy * 0.5;
    for (Item& it : g_items) {
        if (it.hidden != 0) continue;
        if (px >= it.x - ITEM_HALF && px < it.x + ITEM_HALF && qy > it.y - ITEM_HALF &&
            qy <= it.y + ITEM_HALF) {
            // Hiding on the hit means no later corner or player can take the same item.
            it.hidden = 1;
            return it.kind;
        }
    }
    return ITEM_NONE_TAKEN;
}

int pick_up_item(int x, int y, double dy) {
    const int corners[4][2] = {{x - ITEM_BODY_HALF, y + ITEM_BODY_HALF},
                               {x + ITEM_BODY_HALF, y + ITEM_BODY_HALF},
                               {x - ITEM_BODY_HALF, y - ITEM_BODY_HALF},
                               {x + ITEM_BODY_HALF, y - ITEM_BODY_HALF}};
    for (const auto& c : corners) {
        const int k = point_hits_item(c[0], c[1], dy);
        if (k != ITEM_NONE_TAKEN) return k;
    }
    return ITEM_NONE_TAKEN;
}

void step_items() {
    for (Item& it : g_items) {
        // Exact match: an item appears only on its own step.
        if (it.appear_frame == g_frame) {
            it.hidden = 0;
            if (g_stage == ITEM_TURNING_STAGE) {
                it.y = gravity_reversed() ? ITEM_START_Y_REVERSED : ITEM_START_Y;
            }
        }
        // Every slot runs the whole pass, so an item can be taken in any of five passes.
        pick_up_pass();
        if (it.hidden == 0) move_item(it);
        if (it.x > ITEM_WRAP_RIGHT) it.x -= ITEM_WRAP_SPAN;
        if (it.x < ITEM_WRAP_LEFT) it.x += ITEM_WRAP_SPAN;
        if (it.hidden == 0) {
            // Hidden once well above the top, or, on stage 3 under reversed gravity, once below
            // 608.
            if (it.y < ITEM_TOP_LINE) it.hidden = 1;
            if (g_stage == ITEM_TURNING_STAGE && gravity_reversed() &&
                it.y > ITEM_BOTTOM_LINE_REVERSED) {
                it.hidden = 1;
            }
        }
        if (g_frame % ITEM_REARM_PERIOD == 0 && it.hidden == 1) rearm_item(it);
    }
}
