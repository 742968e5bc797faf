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

// Unsent bytes above which the host skips a step's state: 16 messages, 0.27 s of the
// stream (1.08 MB/s). A healthy link holds its rate times its round trip in flight (0.25 s
// of round trip is 270 KB at this rate), so it is never held back; a client that holds still
// or a slow link meets the bound within a second, and the layer's 4 MiB queue is never
// approached (at most the bound and one message, 306 KB, wait). The client draws only the
// newest whole state, so a skipped state is never missed; the next one sent is current.
constexpr int NET_HOST_BACKLOG_MAX = 16 * NET_STATE_BYTES;

// The seven blocks go as one send of the packed message: a state is skipped whole or sent
// whole, never cut between blocks, so the client's stream stays aligned on messages. (The
// bytes on the wire are those of seven sends; how sends fall into frames carries no
// meaning.) True when the state went out.
bool send_state(int32_t slot) {
    const int backlog = net_send_backlog(g_net_handle);
    if (backlog > NET_HOST_BACKLOG_MAX) return false;
    static uint8_t message[NET_STATE_BYTES];
    pack_state_message(message, slot);
    return NetWorkSend(g_net_handle, message, NET_STATE_BYTES) == 0;
}

// The slots the session made remote are nobody's again: the entry shows them as not joined
// and the next battle start may claim one afresh.
void free_remote_slots() {
    for (Player& player : g_players) {
        if (player.remote != 1) continue;
        player.in_play = 0;
        player.remote = 0;
    }
}

}  // namespace

void exchange_host_state() {
    if (g_net_mode != 1) return;
    const int32_t slot = remote_slot();
    // Only a record that went out can come back in a reply.
    if (send_state(slot) && slot != NET_NO_REMOTE_SLOT) host_remember_sent(slot);
    // Every whole reply that has arrived is taken in order, so that no press is lost and
    // nothing piles up; without a remote slot they are read and dropped.
    int available = GetNetWorkDataLength(g_net_handle);
    while (reply_intake_next(g_host_intake, net_read_connection, &g_net_handle, available) ==
           INTAKE_REPLY) {
        if (slot == NET_NO_REMOTE_SLOT) continue;
        if (host_count_reply(host_apply_reply(slot, g_host_intake.bytes))) {
            sys_log(
                "Network: %d replies in a row from the client matched no state sent; its "
                "input is not taken",
                HOST_UNMATCHED_TELL);
        }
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
    free_remote_slots();
}

void forget_host_exchange() {
    // Also when the session ends in the middle of a battle, which the game then leaves for a
    // network scene: the next entry and battle are those of a host that never had a client.
    free_remote_slots();
    g_host_intake.fill = 0;
    host_forget_sent();
}
