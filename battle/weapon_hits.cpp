// The second half of the weapon phase: direct hits on enemies and players with their
// points, sounds and rumble, the bombs' and rockets' explosions, stealing between
// neighbours, and emptying the hands of players who own no weapon slot.
#include <cstdint>
#include <cstdlib>

#include "battle/battle_steps.h"
#include "battle/weapon_rules.h"
#include "platform/kit.h"
#include "shell/assets.h"

namespace {

constexpr int HIT_BLAST_REACH = 64;  // strictly closer than this on both axes
constexpr int HIT_INVINCIBLE_STEPS = 180;
constexpr int HIT_PLAYER_POINTS = 2500;
constexpr int HIT_OWN_BLAST_PENALTY = 1000;
// Compared with the squared distance, so players up to 16 apart, 16 included, are in reach.
constexpr int HIT_STEAL_REACH_SQ = 256;
// Both thief and victim are kept out of stealing for 60 steps, so the robbed player cannot take
// the weapon straight back.
constexpr int HIT_SWAP_COOLDOWN = 60;
constexpr int HIT_DIRECT_RUMBLE_POWER = 300;
constexpr int HIT_DIRECT_RUMBLE_MS = 500;
constexpr int HIT_BLAST_RUMBLE_POWER = 1000;
constexpr int HIT_BLAST_RUMBLE_MS = 1000;

bool is_blast_kind(int kind) {
    return kind == WEAPON_BOMB || kind == WEAPON_ROCKET;
}

bool in_blast_reach(int x, int y, const Weapon& w) {
    return std::abs(static_cast<int64_t>(x) - w.x) < HIT_BLAST_REACH &&
           std::abs(static_cast<int64_t>(y) - w.y) < HIT_BLAST_REACH;
}

// The box is half-open. For size 30 (h 15), x runs from e.x - 15 to e.x + 14 and y from e.y - 14
// to e.y + 15.
bool in_enemy_box(const Enemy& e, int x, int y) {
    const int h = e.size / 2;
    return x >= e.x - h && x < e.x + h && y > e.y - h && y <= e.y + h;
}

// A 28 x 28 box: 14 to the left and up of the centre, 13 to the right and down.
bool in_player_box(const Player& p, int x, int y) {
    return x >= p.x - 14 && x <= p.x + 13 && y >= p.y - 14 && y <= p.y + 13;
}

bool can_be_hurt(const Player& p) {
    return p.invincible == 0 && p.in_play == 1 && p.lives > 0;
}

void lose_life(Player& p) {
    p.lives -= 1;
    p.invincible = 1;
    p.invincible_until = g_frame + HIT_INVINCIBLE_STEPS;
}

// Every enemy in reach dies, entered or not, and pays nothing.
void blast_enemies(const Weapon& w) {
    for (Enemy& e : g_enemies) {
        if (in_blast_reach(e.x, e.y, w)) e.dead = 1;
    }
}

void play_hit_sound(int kind) {
    if (kind == WEAPON_LANCE) {
        play_sound(SOUND_STAB);
    } else if (!is_blast_kind(kind)) {
        play_sound(SOUND_HIT);
    }
}

// Clearing exists does not stop the loop, so a weapon over several active enemies kills each one
// and pays the owner each one's points. A bomb or rocket hitting an enemy blasts only enemies
// here; players are hurt only through explode_weapon.
void hit_enemies(Weapon& w) {
    for (Enemy& e : g_enemies) {
        if (e.dead != 0 || e.active != 1 || !in_enemy_box(e, w.x, w.y)) continue;
        e.dead = 1;
        w.vy = 0;
        if (is_blast_kind(w.kind)) {
            play_sound(SOUND_EXPLOSION);
            w.boom_frame = g_frame;
            blast_enemies(w);
        } else {
            play_hit_sound(w.kind);
        }
        w.exists = 0;
        if (Player* owner = weapon_owner(w)) owner->score += e.points;
    }
}

// The weapon's owner is never its own direct victim.
void hit_players(int slot) {
    Weapon& w = g_weapons[slot];
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        Player& victim = g_players[p];
        if (p == w.owner || !can_be_hurt(victim) || !in_player_box(victim, w.x, w.y)) continue;
        lose_life(victim);
        if (Player* owner = weapon_owner(w)) owner->score += HIT_PLAYER_POINTS;
        play_hit_sound(w.kind);
        input_pad_vibrate(p + 1, HIT_DIRECT_RUMBLE_POWER, HIT_DIRECT_RUMBLE_MS);
        w.vy = 0;
        // The direct victim is already invincible from lose_life, so the blast in explode_weapon
        // does not take a second life from him.
        if (is_blast_kind(w.kind)) explode_weapon(slot);
        w.exists = 0;
    }
}

}  // namespace

// Each hurtable player in reach loses a life. The owner earns 2500 per other victim and loses 1000
// when caught in his own blast.
void explode_weapon(int slot) {
    Weapon& w = g_weapons[slot];
    play_sound(SOUND_EXPLOSION);
    w.boom_frame = g_frame;
    blast_enemies(w);
    Player* owner = weapon_owner(w);
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        Player& victim = g_players[p];
        if (!in_blast_reach(victim.x, victim.y, w) || !can_be_hurt(victim)) continue;
        lose_life(victim);
        // A blast that takes the last life pays nothing and does not rumble.
        if (victim.lives < 1) continue;
        if (owner != nullptr) {
            if (p == w.owner) {
                owner->score -= HIT_OWN_BLAST_PENALTY;
            } else {
                owner->score += HIT_PLAYER_POINTS;
            }
        }
        input_pad_vibrate(p + 1, HIT_BLAST_RUMBLE_POWER, HIT_BLAST_RUMBLE_MS);
    }
}

// Enemies are tested first, and hit_players then works on the weapon as hit_enemies left it.
void test_weapon_hits(int slot) {
    hit_enemies(g_weapons[slot]);
    hit_players(slot);
}

// Lower slots act first. A thief takes the victim's held weapon and every slot the victim owns, in
// flight or not.
void steal_weapons() {
    for (int a = 0; a < PLAYER_COUNT; ++a) {
        Player& thief = g_players[a];
        // Tested once: a thief may rob several neighbours in one step.
        if (thief.held_weapon != NO_WEAPON || thief.swap_until > g_frame || thief.lives <= 0) {
            continue;
        }
        for (int b = 0; b < PLAYER_COUNT; ++b) {
            if (b == a) continue;
            Player& victim = g_players[b];
            const int64_t dx = static_cast<int64_t>(thief.x) - victim.x;
            const int64_t dy = static_cast<int64_t>(thief.y) - victim.y;
            if (dx * dx + dy * dy > HIT_STEAL_REACH_SQ) continue;
            // A victim who is invincible, out, cooling down or empty-handed keeps his weapon.
            if (victim.held_weapon == NO_WEAPON || victim.swap_until > g_frame ||
                victim.lives <= 0 || victim.invincible != 0) {
                continue;
            }
            thief.held_weapon = victim.held_weapon;
            victim.swap_until = g_frame + HIT_SWAP_COOLDOWN;
            victim.held_weapon = NO_WEAPON;
            thief.swap_until = g_frame + HIT_SWAP_COOLDOWN;
            for (Weapon& w : g_weapons) {
                if (w.owner == b) w.owner = a;
            }
        }
    }
}

// Ownership is checked across all slots, fired ones included, so held_weapon is kept while any
// slot still names the player.
void empty_hands() {
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        bool owns_a_slot = false;
        for (const Weapon& w : g_weapons) {
            if (w.owner == p) owns_a_slot = true;
        }
        if (!owns_a_slot) g_players[p].held_weapon = NO_WEAPON;
    }
}
