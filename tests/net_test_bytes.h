// Byte sources and message builders for the exchange tests: the intake fed from memory
// in chosen pieces, and state messages and replies packed from the game's tables.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "battle/records.h"
#include "net/exchange_intake.h"

struct MemorySource {
    std::vector<uint8_t> bytes;
    size_t pos = 0;

    void append(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    int left() const { return static_cast<int>(bytes.size() - pos); }

    static bool read(void* source, void* out, int n) {
        MemorySource& s = *static_cast<MemorySource*>(source);
        if (n < 0 || n > s.left()) return false;
        std::memcpy(out, s.bytes.data() + s.pos, static_cast<size_t>(n));
        s.pos += static_cast<size_t>(n);
        return true;
    }
};

// The state message the host sends for the tables as they are.
inline std::vector<uint8_t> pack_state(int32_t remote) {
    std::vector<uint8_t> m(NET_STATE_BYTES);
    pack_state_message(m.data(), remote);
    return m;
}

// A player reply: the record, then a weapon table.
inline std::vector<uint8_t> pack_reply(const Player& player, const Weapon* weapons) {
    std::vector<uint8_t> m(NET_REPLY_BYTES);
    std::memcpy(m.data(), &player, sizeof player);
    std::memcpy(m.data() + NET_REPLY_WEAPONS_AT, weapons, sizeof(Weapon) * WEAPON_SLOT_COUNT);
    return m;
}
