// The byte layout of the battle exchange and the intake of its whole messages: the
// client's state messages (with the start greeting of a battle between them) and the
// host's player replies, assembled in staging buffers of the game's own from whatever a
// connection has counted. Only whole messages are handed on, so a later block is never
// taken from the bytes of an earlier one. Pure byte handling: tests and fuzzers feed it
// from memory.
#pragma once

#include <cstdint>

#include "battle/records.h"
#include "net/greetings.h"

// State message, host to client, once per battle step.
constexpr int NET_STATE_PLAYERS_AT = 0;
constexpr int NET_STATE_WEAPONS_AT = NET_STATE_PLAYERS_AT + sizeof(Player) * PLAYER_COUNT;
constexpr int NET_STATE_ENEMIES_AT = NET_STATE_WEAPONS_AT + sizeof(Weapon) * WEAPON_SLOT_COUNT;
constexpr int NET_STATE_ITEMS_AT = NET_STATE_ENEMIES_AT + sizeof(Enemy) * ENEMY_COUNT;
constexpr int NET_STATE_PARTICLES_AT = NET_STATE_ITEMS_AT + sizeof(Item) * ITEM_SLOT_COUNT;
constexpr int NET_STATE_FRAME_AT = NET_STATE_PARTICLES_AT + sizeof(StageParticle) * PARTICLE_COUNT;
constexpr int NET_STATE_REMOTE_AT = NET_STATE_FRAME_AT + 4;
constexpr int NET_STATE_BYTES = NET_STATE_REMOTE_AT + 4;
static_assert(NET_STATE_FRAME_AT == 18000 && NET_STATE_BYTES == 18008);

// Player reply, client to host, once per client frame: its record, then its weapon table.
constexpr int NET_REPLY_WEAPONS_AT = sizeof(Player);
constexpr int NET_REPLY_BYTES = NET_REPLY_WEAPONS_AT + sizeof(Weapon) * WEAPON_SLOT_COUNT;
static_assert(NET_REPLY_BYTES == 1520);

// The index block when no slot is played from the client (all four joined at the host).
constexpr int32_t NET_NO_REMOTE_SLOT = -1;

// The start greeting opens every battle on the wire, sent with its terminating zero.
constexpr int NET_START_GREETING_BYTES = sizeof NET_START_GREETING;
static_assert(NET_START_GREETING_BYTES < NET_STATE_BYTES);

// Reads exactly n bytes from the source into out; false when it could not.
using NetReadBytes = bool (*)(void* source, void* out, int n);

// The connection named by an int handle as a source (NetWorkRecv).
bool net_read_connection(void* handle, void* out, int n);

constexpr int INTAKE_MORE = 0;      // every counted byte is taken, no unit is whole yet
constexpr int INTAKE_STATE = 1;     // bytes holds a whole state message
constexpr int INTAKE_GREETING = 2;  // the start greeting arrived at a message boundary
constexpr int INTAKE_REPLY = 3;     // bytes holds a whole player reply

struct StateIntake {
    int32_t fill;  // bytes of the unit being assembled
    uint8_t bytes[NET_STATE_BYTES];
};

struct ReplyIntake {
    int32_t fill;
    uint8_t bytes[NET_REPLY_BYTES];
};

// Take bytes from the source, at most `available` in all (lowered by what they take),
// until a unit is whole or `available` is spent. A whole unit stays in bytes until the
// next call. At a message boundary the first bytes are compared with the start greeting:
// a state message never starts with them, since byte 14 of its first Player record is
// padding and always 0.
int state_intake_next(StateIntake& intake, NetReadBytes read, void* source, int& available);
int reply_intake_next(ReplyIntake& intake, NetReadBytes read, void* source, int& available);

// The game's tables, g_frame and the index block as one whole state message.
void pack_state_message(uint8_t* bytes, int32_t remote);
// Copies a whole state message over the game's tables and g_frame; returns its index block.
int32_t unpack_state_message(const uint8_t* bytes);
