// The battle step in its fixed order, and the sub-steps that concern the players.
#include "battle/step.h"
#include "battle/wrap.h"

#include "battle/battle_steps.h"
#include "battle/collision.h"
#include "net/net_hooks.h"
#include "platform/kit.h"
#include "shell/assets.h"
#include "shell/counters.h"
#include "shell/music.h"

namespace {

// Added per step while a direction is held. apply_friction then caps vx at 5 either way and takes
// 0.04 toward zero.
constexpr double STEP_ACCELERATION = 0.14;
constexpr double STEP_SPEED_LIMIT = 5.0;
constexpr double STEP_FRICTION = 0.04;
constexpr double STEP_GRAVITY = 0.17;
constexpr int32_t STEP_PLAYER_SIZE = 28;
constexpr int32_t STEP_INVINCIBLE_STEPS = 180;
constexpr int32_t STEP_FALL_LINE = 480;  // y - 28 beyond this is out of the screen
constexpr int32_t STEP_FALL_MARGIN = 28;
constexpr int32_t STEP_RESPAWN_X = 320;
constexpr int32_t STEP_POINTS_PER_LIFE = 10000;
constexpr int STEP_VIBRATE_POWER = 1000;
constexpr int STEP_VIBRATE_MS = 2000;
constexpr int STEP_END_WAIT_MS = 600;
// normalise_lives_and_scores sets lives to -1 for slots not in play, so absent slots count toward
// these three.
constexpr int STEP_OUT_FOR_END = 3;

// Start speeds by kind: vx when facing right (mirrored facing left), vy.
struct ThrowSpeed {
    double vx_right;
    double vy;
};
constexpr ThrowSpeed STEP_THROW_SPEEDS[WEAPON_KIND_COUNT] = {
    {10.0, 0.0},  // drop shot
    {0.0, -7.0},  // arc shot
    {0.0, -3.0},  // bomb
    {0.0, 0.0},   // rocket
    {15.0, 0.0},  // lance
    {0.0, 0.0},   // homing
};

// The keys of players 3 and 4; players 1 and 2 have only their pads.
constexpr int STEP_NO_KEY = -1;
struct InputKeys {
    int right;
    int left;
    int action;
};
constexpr InputKeys STEP_INPUT_KEYS[PLAYER_COUNT] = {
    {STEP_NO_KEY, STEP_NO_KEY, STEP_NO_KEY},
    {STEP_NO_KEY, STEP_NO_KEY, STEP_NO_KEY},
    {KEY_F, KEY_D, KEY_A},
    {KEY_RIGHT, KEY_LEFT, KEY_PERIOD},
};
// Any of these four pad buttons acts as the action.
constexpr int STEP_ACTION_PAD_SLOTS[] = {PAD_BUTTON2, PAD_BUTTON3, PAD_BUTTON4, PAD_BUTTON1};

// A count of exactly 1 is taken as a fresh press, so holding the action button does not repeat
// throws or jumps.
bool key_held(int code) {
    return code != STEP_NO_KEY && g_key_frames[code] >= 1;
}
bool key_pressed(int code) {
    return code != STEP_NO_KEY && g_key_frames[code] == 1;
}

bool right_held(int p) {
    return key_held(STEP_INPUT_KEYS[p].right) || g_pad_frames[p][PAD_RIGHT] >= 1;
}
bool left_held(int p) {
    return key_held(STEP_INPUT_KEYS[p].left) || g_pad_frames[p][PAD_LEFT] >= 1;
}
bool action_pressed(int p) {
    if (key_pressed(STEP_INPUT_KEYS[p].action)) return true;
    for (int slot : STEP_ACTION_PAD_SLOTS) {
        if (g_pad_frames[p][slot] == 1) return true;
    }
    return false;
}

bool in_battle(const Player& player) {
    return player.lives > 0 && player.in_play == 1;
}

// Every unfired slot the player owns is thrown on the same press.
void throw_weapons(int p) {
    Player& player = g_players[p];
    for (Weapon& weapon : g_weapons) {
        if (weapon.owner != p || weapon.fired != 0) continue;
        throw_weapon(player, weapon);
    }
}

// Only unfired slots are freed; slots already in flight keep their owner.
void drop_weapons(int p) {
    for (Weapon& weapon : g_weapons) {
        if (weapon.owner != p || weapon.fired != 0) continue;
        g_players[p].held_weapon = NO_WEAPON;
        weapon.owner = WEAPON_OWNER_FREE;
    }
}

void make_invincible(Player& player) {
    player.invincible_until = add_clamped(g_frame, STEP_INVINCIBLE_STEPS);
    player.invincible = 1;
}

}  // namespace

// A drop shot facing right gets vx 10 and facing left gets -10, and it keeps its vy. An arc shot
// keeps its vx and gets vy -7.
void apply_throw_speed(Weapon& weapon, uint8_t facing) {
    if (weapon.kind < 0 || weapon.kind >= WEAPON_KIND_COUNT) return;
    const ThrowSpeed& speed = STEP_THROW_SPEEDS[weapon.kind];
    if (speed.vx_right != 0.0) weapon.vx = facing == 1 ? speed.vx_right : -speed.vx_right;
    if (speed.vy != 0.0) weapon.vy = speed.vy;
}

void steer_player(Player& player, bool right, bool left) {
    if (right) {
        player.vx += STEP_ACCELERATION;
        player.facing = 1;
    }
    if (left) {
        player.vx -= STEP_ACCELERATION;
        player.facing = 0;
    }
}

// vy is negated around the write so that the kind's speed lands in gravity terms. Under reversed
// gravity an arc shot ends with vy 7, while a drop shot's untouched vy is negated twice and comes
// out unchanged.
void throw_weapon(Player& player, Weapon& weapon) {
    if (gravity_reversed()) weapon.vy = -weapon.vy;
    weapon.fired = 1;
    player.held_weapon = NO_WEAPON;
    weapon.dir = player.facing;
    apply_throw_speed(weapon, player.facing);
    if (gravity_reversed()) weapon.vy = -weapon.vy;
}

void start_jump(Player& player) {
    player.vy = STEP_JUMP_SPEED;
    player.airborne = 1;
    player.held_weapon = NO_WEAPON;
}

int count_out_players() {
    int out = 0;
    for (const Player& player : g_players) {
        if (player.lives <= 0) ++out;
    }
    return out;
}

void run_end_of_battle() {
    stop_and_free_music();
    sys_wait_ms(STEP_END_WAIT_MS);
    play_sound(SOUND_BATTLE_OVER);
    g_scene = SCENE_FINISH;
}

void clear_displacements() {
    for (Player& player : g_players) {
        player.dx = 0.0;
        player.dy = 0.0;
    }
    for (Weapon& weapon : g_weapons) {
        weapon.dx = 0.0;
        weapon.dy = 0.0;
    }
}

// With reversed gravity, vy is negated here and negated back in apply_gravity, so steps 4 to 6 see
// it in gravity terms. A screen vy of 2 becomes -2, gains 0.17 to reach -1.83, and returns as
// 1.83.
void players_into_gravity_terms() {
    if (!gravity_reversed()) return;
    for (Player& player : g_players) player.vy *= -1.0;
}

// Steering applies to every slot, even one out of battle. The action needs a fresh press and a
// player in battle. A grounded player holding a weapon throws and jumps on one press; an airborne
// one only throws.
void read_player_inputs() {
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        Player& player = g_players[p];
        steer_player(player, right_held(p), left_held(p));
        if (!action_pressed(p) || !in_battle(player)) continue;
        if (player.held_weapon != NO_WEAPON) throw_weapons(p);
        if (player.airborne == 0) start_jump(player);
    }
}

// Runs after the input step, so holding right settles at 4.96: 4.96 + 0.14 = 5.10, capped to 5,
// less 0.04. A small vx of 0.02 goes to -0.02 here and back to 0.02.
void apply_friction() {
    for (Player& player : g_players) {
        if (player.vx > STEP_SPEED_LIMIT) {
            player.vx = STEP_SPEED_LIMIT;
        } else if (player.vx < -STEP_SPEED_LIMIT) {
            player.vx = -STEP_SPEED_LIMIT;
        }
        if (player.vx > 0) player.vx -= STEP_FRICTION;
        // Also when the line above has just taken it below zero: the residue never decays.
        if (player.vx < 0) player.vx += STEP_FRICTION;
        player.dx = player.vx;
    }
}

// Gravity is added in gravity terms, and vy is turned back to screen terms only when gravity is
// reversed. dy takes the result.
void apply_gravity() {
    for (Player& player : g_players) {
        player.vy += STEP_GRAVITY;
        if (gravity_reversed()) player.vy *= -1.0;
        player.dy = player.vy;
    }
}

// Only a return of 1 from move_with_collision counts as contact, and only for a player without
// invincibility. The rumble goes to pad p + 1.
void move_players() {
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        Player& player = g_players[p];
        if (!in_battle(player)) continue;
        int32_t touched =
            move_with_collision(player.x, player.y, player.vy, player.vx, STEP_PLAYER_SIZE,
                                player.airborne, player.facing, player.dx, player.dy);
        if (touched == 1 && player.invincible == 0) {
            make_invincible(player);
            play_sound(SOUND_CONTACT);
            player.lives -= 1;
            input_pad_vibrate(p + 1, STEP_VIBRATE_POWER, STEP_VIBRATE_MS);
        }
    }
}

// Every slot is checked, in battle or not. A player is out once y, as a whole number, passes 508.
void fall_wrap_extra_lives() {
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        Player& player = g_players[p];
        if (static_cast<int64_t>(player.y) - STEP_FALL_MARGIN > STEP_FALL_LINE) {
            player.lives = add_clamped(player.lives, -1);
            player.dx = 0.0;
            player.vy = 0.0;
            player.vx = 0.0;
            player.y = g_respawn_y;
            player.x = STEP_RESPAWN_X;
            make_invincible(player);
            if (player.held_weapon != NO_WEAPON) drop_weapons(p);
            input_pad_vibrate(p + 1, STEP_VIBRATE_POWER, STEP_VIBRATE_MS);
            play_sound(SOUND_FALL);
        }
        wrap_x_narrow(player.x);
        // Gives at most one extra life per step. With a score of 25000 and next_life_at 1, the
        // player gets a life at the 10000 mark this step and one at the 20000 mark the next.
        if (static_cast<int64_t>(player.score) >=
            static_cast<int64_t>(player.next_life_at) * STEP_POINTS_PER_LIFE) {
            player.lives = add_clamped(player.lives, 1);
            player.next_life_at = add_clamped(player.next_life_at, 1);
            play_sound(SOUND_EXTRA_LIFE);
        }
    }
}

// Runs after the movement, weapon and fall steps, so count_out_players in step 22 sees -1 for
// every slot that is out or not in play. Scores pushed below zero, such as by the own-blast
// penalty, are floored here.
void normalise_lives_and_scores() {
    for (Player& player : g_players) {
        if (player.in_play == 0 || player.lives <= 0) player.lives = -1;
    }
    for (Player& player : g_players) {
        if (player.score < 0) player.score = 0;
    }
}

// Compares with >=, so the invincibility set by init_battle ends on the step where g_frame reaches
// 180.
void end_invincibility() {
    for (Player& player : g_players) {
        if (g_frame >= player.invincible_until) player.invincible = 0;
    }
}

// Out players are counted before g_frame advances and the time limit is checked after, so both
// checks can fire in one step and the sequence runs twice.
int check_battle_end() {
    int runs = 0;
    if (count_out_players() >= STEP_OUT_FOR_END) {
        run_end_of_battle();
        ++runs;
    }
    g_frame = add_clamped(g_frame, 1);
    if (g_frame == g_time_limit) {
        run_end_of_battle();
        ++runs;
    }
    return runs;
}

// The stage effect runs at step 20, before g_frame advances in step 22, so the first step after
// init_battle sees g_frame 0.
void step_battle() {
    clear_displacements();         // 1
    activate_enemies();            // 2
    players_into_gravity_terms();  // 3
    read_player_inputs();          // 4
    exchange_host_state();         // 5
    apply_friction();              // 6
    apply_gravity();               // 7
    move_players();                // 8
    weapon_ownership_pass();       // 9
    spawn_weapons();               // 10
    weapons_into_gravity_terms();  // 11
    step_weapon_slots();           // 12
    steal_weapons();               // 13
    empty_hands();                 // 14
    fall_wrap_extra_lives();       // 15
    enemies_into_gravity_terms();  // 16
    step_enemies();                // 17
    step_items();                  // 18
    normalise_lives_and_scores();  // 19
    step_stage_effect();           // 20
    end_invincibility();           // 21
    check_battle_end();            // 22
}
