// The battle exchange over a real connection on the loopback address, host and client in
// one process: the start greeting and the index block on the wire, the client's replies,
// a round trip whose hit at the host survives, and peers that vanish mid-battle.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "battle/step.h"
#include "battle_fixture.h"
#include "net/client_exchange.h"
#include "net/host_reply.h"
#include "net/net_hooks.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "private_dir_test_util.h"

namespace {

// Waits, a bounded while, until `handle` counts at least n bytes; returns the count.
int wait_counted(int handle, int n) {
    int counted = GetNetWorkDataLength(handle);
    for (int tries = 0; counted < n && counted >= 0 && tries < 300; ++tries) {
        usleep(2000);
        counted = GetNetWorkDataLength(handle);
    }
    return counted;
}

class NetLoopback : public BattleFixture {
   protected:
    void SetUp() override {
        BattleFixture::SetUp();
        reset_client_exchange();
        const uint8_t loopback[4] = {127, 0, 0, 1};
        // Any free port, so that test runs side by side do not meet.
        ASSERT_EQ(net_listen_start(0), 0);
        client = net_connect(loopback, kit_test_net_listen_port());
        for (int tries = 0; client != -1 && host == -1 && tries < 400; ++tries) {
            GetNetWorkDataLength(client);
            host = net_accept_new();
            if (host == -1) usleep(5000);
        }
        net_listen_stop();
        ASSERT_NE(host, -1);
        ASSERT_NE(client, -1);
        g_net_mode = 1;
        g_net_handle = host;
    }
    void TearDown() override {
        g_net_mode = 0;
        g_net_handle = 0;
        if (client != -1) net_close(client);
        if (host != -1) net_close(host);
    }

    // The client's frame on its own connection.
    void client_frame() {
        g_net_handle = client;
        client_exchange();
        g_net_handle = host;
    }

    int host = -1;
    int client = -1;
};

struct IndexCase {
    bool joined[PLAYER_COUNT];
    int32_t index;
};

const IndexCase INDEX_CASES[] = {
    {{true, true, true, false}, 3},
    {{true, false, true, false}, 1},
    {{true, true, true, true}, NET_NO_REMOTE_SLOT},
};

TEST_F(NetLoopback, StartGreetingThenStatesWithTheRemoteIndex) {
    for (const IndexCase& c : INDEX_CASES) {
        SCOPED_TRACE(c.index);
        for (int p = 0; p < PLAYER_COUNT; ++p) {
            g_players[p].in_play = c.joined[p];
            g_players[p].remote = 0;
        }
        announce_battle_start();
        g_frame = 17;
        exchange_host_state();
        ASSERT_GE(wait_counted(client, NET_START_GREETING_BYTES + NET_STATE_BYTES),
                  NET_START_GREETING_BYTES + NET_STATE_BYTES);
        char greeting[NET_START_GREETING_BYTES];
        ASSERT_EQ(NetWorkRecv(client, greeting, sizeof greeting), 0);
        EXPECT_EQ(std::memcmp(greeting, NET_START_GREETING, sizeof greeting), 0);
        std::vector<uint8_t> state(NET_STATE_BYTES);
        ASSERT_EQ(NetWorkRecv(client, state.data(), NET_STATE_BYTES), 0);
        int32_t index = 0;
        int32_t frame = 0;
        std::memcpy(&index, state.data() + NET_STATE_REMOTE_AT, 4);
        std::memcpy(&frame, state.data() + NET_STATE_FRAME_AT, 4);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(frame, 17);
        EXPECT_EQ(std::memcmp(state.data(), g_players, sizeof g_players), 0);
        release_remote_slots();
    }
}

// The state message as the wire carries it: each table filled with a byte of its own,
// found at its fixed place, in one message of 18,008 bytes.
TEST_F(NetLoopback, StateMessageLayout) {
    struct Block {
        const char* name;
        int at;
        int bytes;
        uint8_t fill;
    };
    const Block blocks[] = {
        {"players", 0, 320, 0xA1},  {"weapons", 320, 1440, 0xB2},     {"enemies", 1760, 1600, 0xC3},
        {"items", 3360, 240, 0xD4}, {"particles", 3600, 14400, 0xE5}, {"g_frame", 18000, 4, 0x6F},
    };
    std::memset(g_players, 0xA1, sizeof g_players);
    std::memset(g_weapons, 0xB2, sizeof g_weapons);
    std::memset(g_enemies, 0xC3, sizeof g_enemies);
    std::memset(g_items, 0xD4, sizeof g_items);
    std::memset(g_particles, 0xE5, sizeof g_particles);
    std::memset(&g_frame, 0x6F, sizeof g_frame);
    exchange_host_state();  // no slot has remote 1: the index of none
    constexpr int MESSAGE = 18008;
    ASSERT_GE(wait_counted(client, MESSAGE), MESSAGE);
    EXPECT_EQ(GetNetWorkDataLength(client), MESSAGE);
    std::vector<uint8_t> wire(MESSAGE);
    ASSERT_EQ(NetWorkRecv(client, wire.data(), MESSAGE), 0);
    for (const Block& b : blocks) {
        SCOPED_TRACE(b.name);
        int wrong = 0;
        for (int i = b.at; i < b.at + b.bytes; ++i) wrong += wire[i] != b.fill;
        EXPECT_EQ(wrong, 0);
    }
    const uint8_t none[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::memcmp(wire.data() + 18004, none, 4), 0);
}

// Three client frames with Right held reach the host before its next step: that step takes
// all three nudges and leaves nothing unread.
TEST_F(NetLoopback, HostTakesEveryReplyThatArrivedInOneStep) {
    place_player(0, 100, 100);
    place_player(1, 300, 200);
    g_players[1].remote = 1;
    exchange_host_state();
    Player players[PLAYER_COUNT];
    std::memcpy(players, g_players, sizeof players);
    ASSERT_GE(wait_counted(client, NET_STATE_BYTES), NET_STATE_BYTES);
    g_key_frames[KEY_RIGHT] = 3;
    for (int f = 0; f < 3; ++f) client_frame();
    g_key_frames[KEY_RIGHT] = 0;
    std::memcpy(g_players, players, sizeof players);  // back to the host's tables
    ASSERT_EQ(wait_counted(host, 3 * NET_REPLY_BYTES), 3 * NET_REPLY_BYTES);
    exchange_host_state();
    EXPECT_NEAR(g_players[1].vx, 3 * 0.14, 1e-12);
    EXPECT_EQ(g_players[1].facing, 1);
    EXPECT_EQ(GetNetWorkDataLength(host), 0);
}

// The client replies once a frame while it has a state with an index of 0-3, and not
// before, not with the index of no slot, and not once the states have stopped.
TEST_F(NetLoopback, ClientRepliesOnlyWhileABattleRuns) {
    client_frame();  // before any state
    for (int p = 0; p < PLAYER_COUNT; ++p) g_players[p].in_play = 1;
    exchange_host_state();  // nobody is remote: index -1
    ASSERT_GE(wait_counted(client, NET_STATE_BYTES), NET_STATE_BYTES);
    client_frame();
    EXPECT_EQ(g_client.remote, NET_NO_REMOTE_SLOT);
    EXPECT_EQ(wait_counted(host, 1), 0);

    g_players[2].remote = 1;
    exchange_host_state();
    ASSERT_GE(wait_counted(client, NET_STATE_BYTES), NET_STATE_BYTES);
    g_key_frames[KEY_RIGHT] = 1;
    client_frame();
    const Player sent = g_players[2];
    ASSERT_EQ(wait_counted(host, NET_REPLY_BYTES), NET_REPLY_BYTES);
    std::vector<uint8_t> reply(NET_REPLY_BYTES);
    ASSERT_EQ(NetWorkRecv(host, reply.data(), NET_REPLY_BYTES), 0);
    EXPECT_EQ(std::memcmp(reply.data(), &sent, sizeof sent), 0);
    EXPECT_EQ(sent.facing, 1);

    for (int f = 1; f < CLIENT_BATTLE_GAP_FRAMES; ++f) client_frame();
    EXPECT_EQ(wait_counted(host, (CLIENT_BATTLE_GAP_FRAMES - 1) * NET_REPLY_BYTES),
              (CLIENT_BATTLE_GAP_FRAMES - 1) * NET_REPLY_BYTES);
    std::vector<uint8_t> drain((CLIENT_BATTLE_GAP_FRAMES - 1) * NET_REPLY_BYTES);
    ASSERT_EQ(NetWorkRecv(host, drain.data(), static_cast<int>(drain.size())), 0);
    client_frame();  // the battle has ended for the client
    EXPECT_EQ(wait_counted(host, 1), 0);
}

// A whole round trip: the client's Right, jump and throw reach the host; a hit the host
// gave meanwhile stays.
TEST_F(NetLoopback, ClientsMovesTakeEffectAndTheHostsHitStays) {
    place_player(0, 100, 100);
    place_player(1, 300, 200);
    g_players[1].remote = 1;
    Weapon& w = g_weapons[6];
    w.exists = 1;
    w.owner = 1;
    w.kind = WEAPON_LANCE;
    g_players[1].held_weapon = WEAPON_LANCE;
    exchange_host_state();
    Player players[PLAYER_COUNT];
    Weapon weapons[WEAPON_SLOT_COUNT];
    std::memcpy(players, g_players, sizeof players);
    std::memcpy(weapons, g_weapons, sizeof weapons);

    ASSERT_GE(wait_counted(client, NET_STATE_BYTES), NET_STATE_BYTES);
    g_key_frames[KEY_LEFT] = 1;
    g_pad_frames[0][PAD_BUTTON2] = 1;
    client_frame();
    g_key_frames[KEY_LEFT] = 0;
    g_pad_frames[0][PAD_BUTTON2] = 0;
    EXPECT_EQ(g_weapons[6].fired, 1);  // on the client

    std::memcpy(g_players, players, sizeof players);  // back to the host's tables
    std::memcpy(g_weapons, weapons, sizeof weapons);
    g_players[1].lives = 2;  // hit at the host after the state went out
    g_players[1].invincible = 1;
    g_players[1].score = 0;
    g_players[0].score = 100;
    ASSERT_GE(wait_counted(host, NET_REPLY_BYTES), NET_REPLY_BYTES);
    exchange_host_state();
    const Player& remote = g_players[1];
    EXPECT_EQ(remote.lives, 2);
    EXPECT_EQ(remote.invincible, 1);
    EXPECT_EQ(remote.facing, 0);
    EXPECT_NEAR(remote.vx, -0.14, 1e-12);
    EXPECT_EQ(remote.vy, STEP_JUMP_SPEED);
    EXPECT_EQ(remote.airborne, 1);
    EXPECT_EQ(g_weapons[6].fired, 1);
    EXPECT_EQ(g_weapons[6].vx, -15.0);
    EXPECT_EQ(g_players[0].score, 100);
}

TEST_F(NetLoopback, HostGoesOnWhenTheClientVanishes) {
    place_player(0, 100, 100);
    place_player(1, 300, 100);
    g_players[1].remote = 1;
    net_close(client);
    client = -1;
    for (int s = 0; s < 120; ++s) step_battle();
    EXPECT_EQ(g_frame, 121);
    EXPECT_GT(g_players[1].y, 100);  // falls without input
}

TEST_F(NetLoopback, ClientKeepsTheLastStateWhenTheHostVanishes) {
    for (int p = 0; p < PLAYER_COUNT; ++p) g_players[p].in_play = 1;
    g_players[3].remote = 0;
    g_players[0].remote = 1;
    g_frame = 50;
    exchange_host_state();
    ASSERT_GE(wait_counted(client, NET_STATE_BYTES), NET_STATE_BYTES);
    net_close(host);
    host = -1;
    g_frame = 0;
    g_key_frames[KEY_RIGHT] = 5;
    for (int f = 0; f < 60; ++f) client_frame();
    EXPECT_EQ(g_frame, 50);
    EXPECT_EQ(g_client.remote, 0);
    EXPECT_EQ(g_players[0].facing, 1);
}

// The same, in a working folder of its own, whose Log.txt the test reads.
class NetLoopbackLog : public NetLoopback {
   protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.enter("net-unmatched"));
        NetLoopback::SetUp();
    }
    void TearDown() override {
        NetLoopback::TearDown();
        dir_.leave();
    }
    static int unmatched_lines() {
        std::ifstream in("Log.txt");
        int count = 0;
        for (std::string line; std::getline(in, line);) {
            count += line.find("replies in a row from the client matched no state sent") !=
                     std::string::npos;
        }
        return count;
    }
    PrivateWorkDir dir_;
};

// Replies that match no state sent are told in Log.txt, once a battle, when 30 have come in
// a row. A battle start begins the count again: the stale replies right after it are not
// added to those before it.
TEST_F(NetLoopbackLog, RepliesMatchingNoStateAreOneLineABattle) {
    const std::string u29(HOST_UNMATCHED_TELL - 1, 'u'), u30(HOST_UNMATCHED_TELL, 'u');
    const struct {
        const char* name;
        std::string replies;  // u: made from no state sent, m: from the last one, s: a battle start
        int lines;
    } cases[] = {
        {"29 in a row", u29, 0},
        {"30 in a row", u30, 1},
        {"90 in a row", u30 + u30 + u30, 1},
        {"29, one that matches, 29", u29 + "m" + u29, 0},
        {"29, a battle start, 2", u29 + "suu", 0},
        {"30, a battle start, 30", u30 + "s" + u30, 2},
    };
    for (int p = 0; p < PLAYER_COUNT; ++p) place_player(p, 100 + 100 * p, 100);
    g_players[1].remote = 1;  // all four joined: a battle start claims no other slot
    std::vector<uint8_t> drained;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        announce_battle_start();
        exchange_host_state();
        const int before = unmatched_lines();
        for (char r : c.replies) {
            if (r == 's') {
                announce_battle_start();
                exchange_host_state();
                continue;
            }
            Player reply = g_players[1];
            if (r == 'u') reply.x = 9999;
            ASSERT_EQ(NetWorkSend(client, &reply, sizeof reply), 0);
            ASSERT_EQ(NetWorkSend(client, g_weapons, sizeof g_weapons), 0);
            ASSERT_GE(wait_counted(host, NET_REPLY_BYTES), NET_REPLY_BYTES);
            exchange_host_state();
            // The client takes what the host sent, so that the host never leaves a state out.
            const int sent = GetNetWorkDataLength(client);
            if (sent > 0) {
                drained.resize(size_t(sent));
                ASSERT_EQ(NetWorkRecv(client, drained.data(), sent), 0);
            }
        }
        EXPECT_EQ(unmatched_lines() - before, c.lines);
    }
}

}  // namespace
