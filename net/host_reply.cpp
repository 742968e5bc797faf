// The host's authority over the remote player's record.
#include "net/host_reply.h"

#include <cstring>

#include "battle/step.h"
#include "net/exchange_intake.h"

// A ring of the remote player's records as sent, each with the weapons it carried then.
HostSentRecords g_host_sent;

namespace {

// A speed change of at least half the acceleration counts as a nudge (the client may add
// several nudges to one record when no new state came between its frames).
constexpr double HOST_NUDGE_THRESHOLD = 0.07;

bool same_bits(double a, double b) {
    // Comparing bits makes a NaN match the same NaN, and tells 0.0 from -0.0.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The fields the client's input never changes are as sent.
bool same_apart_from_input(const Player& sent, const Player& reply) {
    return sent.x == reply.x && sent.y == reply.y && sent.lives == reply.lives &&
           sent.score == reply.score && sent.next_life_at == reply.next_life_at &&
           sent.invincible_until == reply.invincible_until && sent.invincible == reply.invincible &&
           sent.in_play == reply.in_play && sent.swap_until == reply.swap_until &&
           sent.remote == reply.remote && same_bits(sent.dx, reply.dx) &&
           same_bits(sent.dy, reply.dy);
}

bool jump_started(const Player& sent, const Player& reply) {
    // A jump is recognized only from the ground to airborne at exactly STEP_JUMP_SPEED.
    return sent.airborne == 0 && reply.airborne == 1 && reply.vy == STEP_JUMP_SPEED;
}

// The fields the input does change hold what the input can make of the sent ones.
bool input_could_make(const Player& sent, const Player& reply) {
    bool vertical = (same_bits(sent.vy, reply.vy) && sent.airborne == reply.airborne) ||
                    jump_started(sent, reply);
    // The hand may stay as sent or become NO_WEAPON, as after a throw; no other weapon index
    // passes.
    bool hand = reply.held_weapon == sent.held_weapon || reply.held_weapon == NO_WEAPON;
    return vertical && hand && reply.facing <= 1;
}

// Searches newest first. With next 2, k = 0 gives index 1 and k = 1 gives 0; adding
// HOST_SENT_HISTORY keeps the index non-negative when next is 0.
const SentRecord* find_sent(const Player& reply) {
    for (int k = 0; k < g_host_sent.count; ++k) {
        int i = (g_host_sent.next - 1 - k + HOST_SENT_HISTORY) % HOST_SENT_HISTORY;
        const SentRecord& sent = g_host_sent.records[i];
        if (same_apart_from_input(sent.player, reply) && input_could_make(sent.player, reply)) {
            return &sent;
        }
    }
    return nullptr;
}

}  // namespace

void host_forget_sent() {
    g_host_sent.count = 0;
    g_host_sent.next = 0;
    g_host_sent.unmatched = 0;
    g_host_sent.told = 0;
}

// Counts consecutive unmatched replies, capped at HOST_UNMATCHED_TELL, and returns true once when
// the cap is reached. A match resets the count but not `told`, so later runs stay silent until
// host_forget_sent.
bool host_count_reply(bool matched) {
    if (matched) {
        g_host_sent.unmatched = 0;
        return false;
    }
    if (g_host_sent.unmatched < HOST_UNMATCHED_TELL) ++g_host_sent.unmatched;
    if (g_host_sent.unmatched < HOST_UNMATCHED_TELL || g_host_sent.told) return false;
    g_host_sent.told = 1;
    return true;
}

// Once the ring is full, each new record overwrites the oldest.
void host_remember_sent(int slot) {
    if (slot < 0 || slot >= PLAYER_COUNT) return;
    SentRecord& record = g_host_sent.records[g_host_sent.next];
    record.player = g_players[slot];
    record.carried = 0;
    for (int i = 0; i < WEAPON_SLOT_COUNT; ++i) {
        // A weapon counts as carried when the slot owns it and it has not been fired.
        if (g_weapons[i].owner == slot && g_weapons[i].fired == 0) record.carried |= 1u << i;
    }
    g_host_sent.next = (g_host_sent.next + 1) % HOST_SENT_HISTORY;
    if (g_host_sent.count < HOST_SENT_HISTORY) ++g_host_sent.count;
}

// The reply's record is never copied in: the host derives steering, facing, throws and jumps from
// it. Returns false for a bad slot or when no sent record could have produced the reply.
bool host_apply_reply(int slot, const uint8_t* reply) {
    if (slot < 0 || slot >= PLAYER_COUNT) return false;
    Player theirs;
    std::memcpy(&theirs, reply, sizeof theirs);
    const SentRecord* sent = find_sent(theirs);
    if (sent == nullptr) return false;

    Player& player = g_players[slot];
    // The nudge is the reply's vx minus the matched record's vx. Example: sent 0.5, reply 0.6
    // gives a nudge of 0.1, which steers right.
    const double nudge = theirs.vx - sent->player.vx;  // NaN from a peer nudges nothing
    const bool right = nudge >= HOST_NUDGE_THRESHOLD;
    const bool left = nudge <= -HOST_NUDGE_THRESHOLD;
    steer_player(player, right, left);
    // Facing is taken from the reply only when it steered or changed facing.
    if (right || left || theirs.facing != sent->player.facing) player.facing = theirs.facing;

    // A player without lives or out of play keeps its steering and facing but gets no throws or
    // jump; the reply still counts as matched.
    if (player.lives <= 0 || player.in_play != 1) return true;
    for (int i = 0; i < WEAPON_SLOT_COUNT; ++i) {
        if ((sent->carried & (1u << i)) == 0) continue;
        Weapon thrown;
        std::memcpy(&thrown, reply + NET_REPLY_WEAPONS_AT + sizeof(Weapon) * i, sizeof thrown);
        // A throw needs the weapon to have been carried when sent, shown as owned and fired in the
        // reply's table, and still held unfired at the host, so each weapon is thrown at most
        // once.
        if (thrown.owner != slot || thrown.fired != 1) continue;
        Weapon& weapon = g_weapons[i];
        if (weapon.owner == slot && weapon.fired == 0) throw_weapon(player, weapon);
    }
    // The jump also needs the host's own player to be on the ground now.
    if (jump_started(sent->player, theirs) && player.airborne == 0) start_jump(player);
    return true;
}
