// The client's side of the battle exchange: each frame the newest whole state message
// from the host, the local player's input on the record of the remote slot, and the reply.
#pragma once

#include <cstdint>

#include "net/exchange_intake.h"

// Frames without a state message after which the client takes the battle as ended: it then
// applies no input and sends no reply until the next battle's states arrive. It keeps
// drawing the last state it took.
constexpr int CLIENT_BATTLE_GAP_FRAMES = 30;

struct ClientExchange {
    StateIntake intake;
    int32_t remote;        // the index block of the last state message taken
    int32_t quiet_frames;  // frames since the last state message
};

extern ClientExchange g_client;

// Back to the start of a run: no state taken, no index, no battle running.
void reset_client_exchange();

// Takes every whole state message the source counts in `available`; the newest lies in the
// game's tables afterwards. A start greeting forgets the index: the new battle's slot is
// known from its first state. Returns how many states were taken.
int client_take_states(NetReadBytes read, void* source, int available);

// The local player's input on the record of the remote slot `slot` (0-3): Right and Left
// or pad 1's directions steer; a press of pad 1's decide button throws what the player
// carries (with the throw speeds, but without reversed gravity) and jumps from the ground.
void client_apply_input(int slot);

// Called once a frame in the client's scene (connection g_net_handle).
void client_exchange();
