// The client's frame of the battle exchange.
#include "net/client_exchange.h"

#include "battle/records.h"
#include "battle/step.h"
#include "platform/kit.h"
#include "shell/counters.h"
#include "shell/scenes.h"

// Starts with no remote slot and quiet_frames already at the gap, so client_exchange applies no
// input and sends no reply until a first state message arrives.
ClientExchange g_client = {{}, NET_NO_REMOTE_SLOT, CLIENT_BATTLE_GAP_FRAMES};

void reset_client_exchange() {
    // Dropping fill discards any partly assembled message, so the next bytes are read as the start
    // of a new unit.
    g_client.intake.fill = 0;
    g_client.remote = NET_NO_REMOTE_SLOT;
    g_client.quiet_frames = CLIENT_BATTLE_GAP_FRAMES;
}

// Loops until the intake reports INTAKE_MORE, with state_intake_next lowering `available` through
// its reference. Each state message is unpacked straight over the game's tables, so when several
// arrive in one call only the newest remains and g_client.remote holds its index block.
int client_take_states(NetReadBytes read, void* source, int available) {
    int taken = 0;
    for (;;) {
        int unit = state_intake_next(g_client.intake, read, source, available);
        if (unit == INTAKE_MORE) break;
        if (unit == INTAKE_GREETING) {
            // No input goes to the last battle's slot before the new battle's state.
            g_client.remote = NET_NO_REMOTE_SLOT;
            continue;
        }
        g_client.remote = unpack_state_message(g_client.intake.bytes);
        ++taken;
    }
    return taken;
}

void client_apply_input(int slot) {
    // Slots outside 0-3, NET_NO_REMOTE_SLOT included, get no input.
    if (slot < 0 || slot >= PLAYER_COUNT) return;
    Player& player = g_players[slot];
    steer_player(player, g_pad_frames[0][PAD_RIGHT] >= 1 || g_key_frames[KEY_RIGHT] >= 1,
                 g_pad_frames[0][PAD_LEFT] >= 1 || g_key_frames[KEY_LEFT] >= 1);
    // A throw or jump happens only when the decide button's count is exactly 1.
    if (g_pad_frames[0][PAD_BUTTON2] != 1) return;
    if (player.lives > 0 && player.in_play == 1 && player.held_weapon != NO_WEAPON) {
        // Every weapon the slot owns and has not fired is thrown on this one press, not only the
        // held one.
        for (Weapon& weapon : g_weapons) {
            if (weapon.owner != slot || weapon.fired != 0) continue;
            player.held_weapon = NO_WEAPON;
            weapon.fired = 1;
            weapon.dir = player.facing;
            apply_throw_speed(weapon, player.facing);
        }
    }
    // Also without lives: the record shows the jump; the host decides what comes of it.
    if (player.airborne == 0) start_jump(player);
}

// States are taken before the input is applied, so the reply is built on the newest state. Without
// a new state, quiet_frames counts up to the gap and stops there.
void client_exchange() {
    int available = GetNetWorkDataLength(g_net_handle);
    if (client_take_states(net_read_connection, &g_net_handle, available) > 0) {
        g_client.quiet_frames = 0;
    } else if (g_client.quiet_frames < CLIENT_BATTLE_GAP_FRAMES) {
        ++g_client.quiet_frames;
    }
    const int32_t slot = g_client.remote;
    if (g_client.quiet_frames >= CLIENT_BATTLE_GAP_FRAMES) return;
    if (slot < 0 || slot >= PLAYER_COUNT) return;
    client_apply_input(slot);
    // The two sends match the reply layout: the Player record at offset 0, then the weapon table
    // at NET_REPLY_WEAPONS_AT.
    NetWorkSend(g_net_handle, &g_players[slot], sizeof(Player));
    NetWorkSend(g_net_handle, g_weapons, sizeof g_weapons);
}
