// What the host takes from a client's player reply. A reply echoes a record the host sent
// one or more steps before, changed by the client's input. The host keeps the records it
// sent for the remote slot, finds the one a reply was made from, and takes only what the
// input changed: the facing, a nudge of the horizontal speed, the start of a jump and the
// throw of carried weapons, each by the host's own rules on the host's current record.
// Nothing the host decided since (position, lives, score, invincibility, extra lives,
// weapons) is undone, and no number of the reply is stored.
#pragma once

#include <cstdint>

#include "battle/records.h"

// Records of the remote slot kept for matching replies: 256 steps are over 2 s even in
// the fast battle types (two steps a frame), so a client with a long round trip, or one
// that read a backlog of states at once, still finds the record its reply was made from.
constexpr int HOST_SENT_HISTORY = 256;

// Replies in a row that matched no record before the host says so in the log (once a
// battle). Right after a battle start one or two replies made from the last battle's
// records are expected to miss.
constexpr int HOST_UNMATCHED_TELL = 30;

struct SentRecord {
    Player player;     // the remote slot's record as sent
    uint32_t carried;  // bit i: weapon slot i carried by the remote slot, not flying
};

struct HostSentRecords {
    SentRecord records[HOST_SENT_HISTORY];
    int32_t count;
    int32_t next;
    int32_t unmatched;  // replies in a row that matched no record
    uint8_t told;       // the log has said so in this battle
};

extern HostSentRecords g_host_sent;

// Forgets every record sent and the count of unmatched replies (a new battle starts).
void host_forget_sent();
// Keeps the record of `slot` and its carried weapons as they are being sent.
void host_remember_sent(int slot);
// Takes one whole player reply for `slot` (NET_REPLY_BYTES bytes). Returns false when it
// was made from no record the host remembers, and then nothing is taken.
bool host_apply_reply(int slot, const uint8_t* reply);
// Counts a reply that matched no record, or ends the run of them. True exactly once a
// battle: when HOST_UNMATCHED_TELL replies in a row have matched nothing.
bool host_count_reply(bool matched);
