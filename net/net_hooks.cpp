// The host's share of the network exchange: the start greeting and the remote slot at a
// battle start, the state sent and the client's replies taken in every battle step, and
// the remote slot released after the battle.
#include "net/net_hooks.h"

#include "battle/records.h"
#include "net/exchange_intake.h"
#include "net/host_reply.h"
#include "platform/kit.h"

ReplyIntake g_host_intake;

namespace {

int remote_slot() {
    int slot = NET_NO_REMOTE_SLOT;
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        if (g_players[p].remote == 1) slot = p;
    }
    return slot;
}

// The seven blocks go as one send: every send of the connection layer is a round of
// system calls, and one message costs a seventh of seven (the blocks' bytes on the wire are
// the same; how sends fall into frames carries no meaning).
void send_state(int32_t slot) {
    static uint8_t message[NET_STATE_BYTES];
    pack_state_message(message, slot);
    NetWorkSend(g_net_handle, message, NET_STATE_BYTES);
}

}  // namespace

void exchange_host_state() {
    if (g_net_mode != 1) return;
    const int32_t slot = remote_slot();
    send_state(slot);
    if (slot != NET_NO_REMOTE_SLOT) host_remember_sent(slot);
    // Every whole reply that has arrived is taken in order, so that no press is lost and
    // nothing piles up; without a remote slot they are read and dropped.
    int available = GetNetWorkDataLength(g_net_handle);
    while (reply_intake_next(g_host_intake, net_read_connection, &g_net_handle, available) ==
           INTAKE_REPLY) {
        if (slot != NET_NO_REMOTE_SLOT) host_apply_reply(slot, g_host_intake.bytes);
    }
}

void announce_battle_start() {
    if (g_net_mode != 1) return;
    NetWorkSend(g_net_handle, NET_START_GREETING, NET_START_GREETING_BYTES);
    for (Player& player : g_players) {
        if (player.in_play != 0) continue;
        player.in_play = 1;
        player.remote = 1;
        break;
    }
    // Replies to the last battle's records match none of this one's.
    host_forget_sent();
}

void release_remote_slots() {
    if (g_net_mode != 1) return;
    for (Player& player : g_players) {
        if (player.remote != 1) continue;
        player.in_play = 0;
        player.remote = 0;
    }
}
