// Whole exchange messages assembled from counted bytes.
#include "net/exchange_intake.h"

#include <cstring>

#include "platform/kit.h"

namespace {

// Fills bytes up to `target`, taking at most what `available` allows; true once full.
bool fill_to(uint8_t* bytes, int32_t& fill, int target, NetReadBytes read, void* source,
             int& available) {
    // Asks only for what is missing, capped by `available`; a negative `available` asks for
    // nothing. Example: target 1520, fill 1000, available 300 takes 300 and returns false; a next
    // call with 500 takes 220 and leaves 280 for the next unit.
    int want = target - fill;
    if (available < want) want = available < 0 ? 0 : available;
    if (want > 0) {
        // A failed read leaves fill unchanged, so no partial bytes are counted.
        if (!read(source, bytes + fill, want)) {
            // The source holds fewer bytes than it counted: nothing is taken, and this call
            // takes no more; the next one asks again.
            available = 0;
            return false;
        }
        fill += want;
        available -= want;
    }
    return fill == target;
}

}  // namespace

bool net_read_connection(void* handle, void* out, int n) {
    // A NetWorkRecv result of 0 counts as success; the handle must point to an int.
    return NetWorkRecv(*static_cast<int*>(handle), out, n) == 0;
}

int state_intake_next(StateIntake& intake, NetReadBytes read, void* source, int& available) {
    // Below the greeting's length the unit is still at a message boundary: only the greeting's
    // bytes are filled first, so a greeting is never read into a state message. A partial fill
    // resumes here on the next call.
    if (intake.fill < NET_START_GREETING_BYTES) {
        if (!fill_to(intake.bytes, intake.fill, NET_START_GREETING_BYTES, read, source,
                     available)) {
            return INTAKE_MORE;
        }
        // Bytes that are not the greeting stay in place as the start of a state message, and
        // filling continues past them.
        if (std::memcmp(intake.bytes, NET_START_GREETING, NET_START_GREETING_BYTES) == 0) {
            intake.fill = 0;
            return INTAKE_GREETING;
        }
    }
    if (!fill_to(intake.bytes, intake.fill, NET_STATE_BYTES, read, source, available)) {
        return INTAKE_MORE;
    }
    // Resetting fill makes the next call start a new unit, while bytes keep the whole message
    // until then.
    intake.fill = 0;
    return INTAKE_STATE;
}

int reply_intake_next(ReplyIntake& intake, NetReadBytes read, void* source, int& available) {
    // Replies have no greeting check: every 1520 bytes form one reply.
    if (!fill_to(intake.bytes, intake.fill, NET_REPLY_BYTES, read, source, available)) {
        return INTAKE_MORE;
    }
    intake.fill = 0;
    return INTAKE_REPLY;
}

void pack_state_message(uint8_t* bytes, int32_t remote) {
    // Each table goes to its fixed offset, so `bytes` must hold NET_STATE_BYTES.
    std::memcpy(bytes + NET_STATE_PLAYERS_AT, g_players, sizeof g_players);
    std::memcpy(bytes + NET_STATE_WEAPONS_AT, g_weapons, sizeof g_weapons);
    std::memcpy(bytes + NET_STATE_ENEMIES_AT, g_enemies, sizeof g_enemies);
    std::memcpy(bytes + NET_STATE_ITEMS_AT, g_items, sizeof g_items);
    std::memcpy(bytes + NET_STATE_PARTICLES_AT, g_particles, sizeof g_particles);
    std::memcpy(bytes + NET_STATE_FRAME_AT, &g_frame, sizeof g_frame);
    std::memcpy(bytes + NET_STATE_REMOTE_AT, &remote, sizeof remote);
}

int32_t unpack_state_message(const uint8_t* bytes) {
    std::memcpy(g_players, bytes + NET_STATE_PLAYERS_AT, sizeof g_players);
    std::memcpy(g_weapons, bytes + NET_STATE_WEAPONS_AT, sizeof g_weapons);
    std::memcpy(g_enemies, bytes + NET_STATE_ENEMIES_AT, sizeof g_enemies);
    std::memcpy(g_items, bytes + NET_STATE_ITEMS_AT, sizeof g_items);
    std::memcpy(g_particles, bytes + NET_STATE_PARTICLES_AT, sizeof g_particles);
    std::memcpy(&g_frame, bytes + NET_STATE_FRAME_AT, sizeof g_frame);
    int32_t remote = 0;
    std::memcpy(&remote, bytes + NET_STATE_REMOTE_AT, sizeof remote);
    return remote;
}
