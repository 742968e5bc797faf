// The host's side of the exchange without a connection: what it takes from a reply, the
// remote slot claimed at a battle start and released by the finish screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "battle/step.h"
#include "battle_fixture.h"
#include "menu_test_input.h"
#include "net/client_exchange.h"
#include "net/host_reply.h"
#include "net/net_hooks.h"
#include "net_test_bytes.h"
#include "shell/scenes.h"

namespace {

constexpr int REMOTE = 1;

// A battle with slot 1 played from the client, carrying a drop shot in weapon slot 3,
// and the record the host has just sent for it.
class NetHost : public BattleFixture {
   protected:
    void SetUp() override {
        BattleFixture::SetUp();
        place_player(0, 100, 100);
        place_player(REMOTE, 300, 200);
        g_players[REMOTE].remote = 1;
        g_players[REMOTE].facing = 1;
        g_players[REMOTE].vx = 1.5;
        Weapon& w = g_weapons[3];
        w.exists = 1;
        w.owner = REMOTE;
        w.kind = WEAPON_DROP_SHOT;
        g_players[REMOTE].held_weapon = WEAPON_DROP_SHOT;
        host_forget_sent();
        send();
    }

    // The host sends: the client's copy is what it got.
    void send() {
        host_remember_sent(REMOTE);
        mine = g_players[REMOTE];
        std::memcpy(their_weapons, g_weapons, sizeof g_weapons);
    }
    bool reply(const Player& p) {
        return host_apply_reply(REMOTE, pack_reply(p, their_weapons).data());
    }

    Player mine{};  // the client's record, as received
    Weapon their_weapons[WEAPON_SLOT_COUNT]{};
};

// What the host decided after sending stays; what the client did is added to it.
TEST_F(NetHost, StaleReplyDoesNotUndoAHit) {
    Player& host = g_players[REMOTE];
    host.lives = 2;
    host.invincible = 1;
    host.invincible_until = 500;
    host.score = 1200;
    host.next_life_at = 2;
    host.x = 305;
    host.vx = 2.0;
    host.facing = 0;  // turned by a wall
    mine.vx += 0.14;  // the client held Right
    mine.facing = 1;
    EXPECT_TRUE(reply(mine));
    EXPECT_EQ(host.lives, 2);
    EXPECT_EQ(host.invincible, 1);
    EXPECT_EQ(host.invincible_until, 500);
    EXPECT_EQ(host.score, 1200);
    EXPECT_EQ(host.next_life_at, 2);
    EXPECT_EQ(host.x, 305);
    EXPECT_EQ(host.y, 200);
    EXPECT_DOUBLE_EQ(host.vx, 2.14);
    EXPECT_EQ(host.facing, 1);
}

struct InputCase {
    const char* name;
    void (*client)(Player&, Weapon*);
    void (*host)(Player&);  // what the host did between sending and taking the reply
    double vx;
    uint8_t facing;
    double vy;
    uint8_t airborne;
    uint8_t thrown;
};

const InputCase INPUT_CASES[] = {
    {"nothing pressed", [](Player&, Weapon*) {}, [](Player& h) { h.facing = 0; }, 1.5, 0, 0, 0, 0},
    {"right", [](Player& p, Weapon*) { p.vx += 0.14; }, [](Player&) {}, 1.64, 1, 0, 0, 0},
    {"left", [](Player& p, Weapon*) { p.vx -= 0.14, p.facing = 0; }, [](Player&) {}, 1.36, 0, 0, 0,
     0},
    {"two frames of left on one record", [](Player& p, Weapon*) { p.vx -= 0.28, p.facing = 0; },
     [](Player&) {}, 1.36, 0, 0, 0, 0},
    {"right and left", [](Player& p, Weapon*) { p.facing = 0; }, [](Player&) {}, 1.5, 0, 0, 0, 0},
    {"jump", [](Player& p, Weapon*) { p.vy = -7, p.airborne = 1, p.held_weapon = NO_WEAPON; },
     [](Player&) {}, 1.5, 1, -7, 1, 0},
    {"jump when the host has it in the air already",
     [](Player& p, Weapon*) { p.vy = -7, p.airborne = 1, p.held_weapon = NO_WEAPON; },
     [](Player& h) { h.airborne = 1, h.vy = 2; }, 1.5, 1, 2, 1, 0},
    {"throw facing left",
     [](Player& p, Weapon* w) {
         p.facing = 0, p.vx -= 0.14, p.held_weapon = NO_WEAPON, p.vy = -7, p.airborne = 1;
         w[3].fired = 1, w[3].dir = 0, w[3].vx = -10;
     },
     [](Player&) {}, 1.36, 0, -7, 1, 1},
    {"throw after the host lost the weapon",
     [](Player& p, Weapon* w) { p.held_weapon = NO_WEAPON, w[3].fired = 1; },
     [](Player& h) {
         h.held_weapon = NO_WEAPON;
         g_weapons[3].owner = WEAPON_OWNER_FREE;
     },
     1.5, 1, 0, 0, 0},
    {"throw by a player out of the battle",
     [](Player& p, Weapon* w) { p.held_weapon = NO_WEAPON, w[3].fired = 1; },
     [](Player& h) { h.lives = -1; }, 1.5, 1, 0, 0, 0},
};

TEST_F(NetHost, TakesOnlyWhatTheInputChanged) {
    for (const InputCase& c : INPUT_CASES) {
        SCOPED_TRACE(c.name);
        SetUp();
        c.client(mine, their_weapons);
        c.host(g_players[REMOTE]);
        EXPECT_TRUE(reply(mine));
        const Player& host = g_players[REMOTE];
        EXPECT_NEAR(host.vx, c.vx, 1e-9);
        EXPECT_EQ(host.facing, c.facing);
        EXPECT_EQ(host.vy, c.vy);
        EXPECT_EQ(host.airborne, c.airborne);
        EXPECT_EQ(g_weapons[3].fired, c.thrown);
        if (c.thrown) {
            EXPECT_EQ(g_weapons[3].vx, -10.0);
            EXPECT_EQ(g_weapons[3].dir, 0);
            EXPECT_EQ(host.held_weapon, NO_WEAPON);
        }
    }
}

// The host throws by its own rules: under reversed gravity an arc shot goes down.
TEST_F(NetHost, ThrowTakesTheHostsGravity) {
    g_weapons[3].kind = WEAPON_ARC_SHOT;
    g_stage = 3;
    g_particles[0].dir = -1;
    host_forget_sent();
    send();
    mine.held_weapon = NO_WEAPON;
    their_weapons[3].fired = 1;
    their_weapons[3].vy = -7;
    EXPECT_TRUE(reply(mine));
    EXPECT_EQ(g_weapons[3].fired, 1);
    EXPECT_EQ(g_weapons[3].vy, 7.0);
}

// Weapons the remote slot did not carry in the record the reply was made from are never
// taken from the client's table, even if the host now gives them to that slot.
TEST_F(NetHost, NeverTakesOtherWeaponsFromTheClient) {
    Weapon& other = g_weapons[8];
    other.exists = 1;
    other.owner = REMOTE;  // picked up after the record was sent
    other.kind = WEAPON_LANCE;
    their_weapons[8] = other;
    their_weapons[8].fired = 1;
    their_weapons[8].vx = 99;
    their_weapons[0].exists = 1;  // a weapon of another player moved on the client
    their_weapons[0].x = 600;
    EXPECT_TRUE(reply(mine));
    EXPECT_EQ(g_weapons[8].fired, 0);
    EXPECT_EQ(g_weapons[8].vx, 0.0);
    EXPECT_EQ(g_weapons[0].exists, 0);
    EXPECT_EQ(g_weapons[0].x, 0);
}

// A reply made from a record older than any the host keeps, or from none, is not taken.
TEST_F(NetHost, ReplyFromNoRememberedRecordIsDropped) {
    Player old = mine;
    for (int i = 0; i < HOST_SENT_HISTORY; ++i) {
        g_players[REMOTE].x += 1;
        send();
    }
    Player before = g_players[REMOTE];
    old.vx += 0.14;
    EXPECT_FALSE(reply(old));
    EXPECT_EQ(std::memcmp(&before, &g_players[REMOTE], sizeof before), 0);
    mine.vx += 0.14;
    EXPECT_TRUE(reply(mine));  // the newest still counts
    host_forget_sent();
    EXPECT_FALSE(reply(mine));
}

// A client whose round trip is long replies from a record sent 2 s ago; in the fast
// battle types that is 240 steps back.
TEST_F(NetHost, ReplyFromTwoSecondsOfFastStepsAgoIsTaken) {
    Player old = mine;
    for (int i = 0; i < 2 * 120 - 1; ++i) {
        g_players[REMOTE].x += 1;
        send();
    }
    old.vx += 0.14;
    EXPECT_TRUE(reply(old));
    EXPECT_NEAR(g_players[REMOTE].vx, 1.64, 1e-9);
}

// A battle start through the stage select's hook: replies made from the last battle's
// records are refused.
TEST_F(NetHost, BattleStartForgetsTheRecordsSent) {
    g_net_mode = 1;
    g_net_handle = -1;  // the greeting goes nowhere
    announce_battle_start();
    g_net_mode = 0;
    mine.vx += 0.14;
    EXPECT_FALSE(reply(mine));
    EXPECT_EQ(g_players[REMOTE].vx, 1.5);
}

// The client throws from the air: its record shows the throw and no second jump, so the
// host finds the record it was made from and takes the throw.
TEST_F(NetHost, ThrowFromTheAirIsTaken) {
    g_players[REMOTE].airborne = 1;
    g_players[REMOTE].vy = 2.5;
    host_forget_sent();
    send();
    Player host_players[PLAYER_COUNT];
    Weapon host_weapons[WEAPON_SLOT_COUNT];
    std::memcpy(host_players, g_players, sizeof host_players);
    std::memcpy(host_weapons, g_weapons, sizeof host_weapons);
    // The client's frame on its copy of the tables.
    g_players[REMOTE] = mine;
    std::memcpy(g_weapons, their_weapons, sizeof g_weapons);
    g_pad_frames[0][PAD_BUTTON2] = 1;
    client_apply_input(REMOTE);
    g_pad_frames[0][PAD_BUTTON2] = 0;
    const Player client = g_players[REMOTE];
    std::memcpy(their_weapons, g_weapons, sizeof their_weapons);
    EXPECT_EQ(client.vy, 2.5);
    EXPECT_EQ(their_weapons[3].fired, 1);
    std::memcpy(g_players, host_players, sizeof host_players);
    std::memcpy(g_weapons, host_weapons, sizeof host_weapons);

    EXPECT_TRUE(reply(client));
    EXPECT_EQ(g_weapons[3].fired, 1);
    EXPECT_EQ(g_weapons[3].vx, 10.0);
    EXPECT_EQ(g_players[REMOTE].held_weapon, NO_WEAPON);
    EXPECT_EQ(g_players[REMOTE].vy, 2.5);
}

// The log says once a battle that the client's replies match nothing, and not for the
// few stale replies right after a battle start.
TEST_F(NetHost, UnmatchedRepliesAreToldOnceABattle) {
    struct Run {
        const char* name;
        int unmatched;  // replies in a row that match nothing, then one that matches
        bool told;
    };
    const Run runs[] = {
        {"two stale replies after the start", 2, false},
        {"one short of the count", HOST_UNMATCHED_TELL - 1, false},
        {"the count", HOST_UNMATCHED_TELL, true},
        {"again in the same battle", 3 * HOST_UNMATCHED_TELL, false},
    };
    host_forget_sent();
    for (const Run& r : runs) {
        SCOPED_TRACE(r.name);
        int told = 0;
        for (int i = 0; i < r.unmatched; ++i) told += host_count_reply(false);
        told += host_count_reply(true);
        EXPECT_EQ(told, r.told ? 1 : 0);
    }
    g_net_mode = 1;
    g_net_handle = -1;
    announce_battle_start();  // the next battle may tell again
    g_net_mode = 0;
    int told = 0;
    for (int i = 0; i < 2 * HOST_UNMATCHED_TELL; ++i) told += host_count_reply(false);
    EXPECT_EQ(told, 1);
}

// Whatever a reply holds, the host's record stays in the ranges its battle step handles,
// and the steps after it run clean under the sanitizers.
TEST_F(NetHost, HostileRepliesLeaveTheRecordInRange) {
    struct Case {
        const char* name;
        void (*edit)(Player&);
    };
    const Case cases[] = {
        {"vx NaN", [](Player& p) { p.vx = NAN; }},
        {"vx +inf", [](Player& p) { p.vx = INFINITY; }},
        {"vx -inf", [](Player& p) { p.vx = -INFINITY; }},
        {"vx huge", [](Player& p) { p.vx = 1e308; }},
        {"vy NaN in the air", [](Player& p) { p.vy = NAN, p.airborne = 1; }},
        {"facing 200", [](Player& p) { p.facing = 200; }},
        {"airborne 9", [](Player& p) { p.airborne = 9; }},
        {"held 99", [](Player& p) { p.held_weapon = 99; }},
        {"held -5", [](Player& p) { p.held_weapon = -5; }},
        {"x huge", [](Player& p) { p.x = INT32_MAX; }},
        {"dx NaN", [](Player& p) { p.dx = NAN; }},
        {"lives huge", [](Player& p) { p.lives = INT32_MAX; }},
        {"score huge", [](Player& p) { p.score = INT32_MAX; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Player hostile = mine;
        c.edit(hostile);
        for (int i = 0; i < 200; ++i) reply(hostile);
        const Player& host = g_players[REMOTE];
        EXPECT_TRUE(std::isfinite(host.vx));
        EXPECT_LE(std::fabs(host.vx), 1.5 + 200 * 0.14 + 1e-9);
        EXPECT_LE(host.facing, 1);
        EXPECT_EQ(host.x, 300);
        EXPECT_EQ(host.lives, 3);
        EXPECT_EQ(host.score, 0);
        EXPECT_TRUE(host.held_weapon == WEAPON_DROP_SHOT || host.held_weapon == NO_WEAPON);
        for (int s = 0; s < 5; ++s) step_battle();
        EXPECT_LE(std::fabs(g_players[REMOTE].vx), 5.0);
    }
}

TEST_F(NetHost, GarbageRepliesLeaveTheRecordInRange) {
    uint32_t seed = 99;
    std::vector<uint8_t> bytes(NET_REPLY_BYTES);
    for (int n = 0; n < 300; ++n) {
        Player base = mine;
        for (uint8_t& b : bytes) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<uint8_t>(seed >> 16);
        }
        // Half of them keep the sent record's fixed fields, so that they are taken.
        if (n % 2 == 0) {
            std::memcpy(&base.vx, bytes.data(), 8);
            base.facing = bytes[9] & 1;
            std::memcpy(bytes.data(), &base, sizeof base);
        }
        host_apply_reply(REMOTE, bytes.data());
    }
    const Player& host = g_players[REMOTE];
    EXPECT_TRUE(std::isfinite(host.vx));
    EXPECT_LE(host.facing, 1);
    EXPECT_EQ(host.x, 300);
    step_battle();
}

// ---- the remote slot -----------------------------------------------------------------

struct ClaimCase {
    bool joined[PLAYER_COUNT];
    int remote;  // -1: none
};

const ClaimCase CLAIM_CASES[] = {
    {{true, true, true, false}, 3},
    {{true, false, true, false}, 1},
    {{false, true, false, false}, 0},
    {{true, true, true, true}, -1},
};

TEST_F(NetHost, BattleStartClaimsTheFirstSlotNotJoined) {
    for (const ClaimCase& c : CLAIM_CASES) {
        for (uint8_t mode : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "remote " << c.remote << " mode " << int{mode});
            reset_game_state();
            g_net_mode = mode;
            g_net_handle = -1;
            for (int p = 0; p < PLAYER_COUNT; ++p) g_players[p].in_play = c.joined[p];
            announce_battle_start();
            for (int p = 0; p < PLAYER_COUNT; ++p) {
                const bool claimed = mode == 1 && p == c.remote;
                EXPECT_EQ(g_players[p].remote, claimed ? 1 : 0) << p;
                EXPECT_EQ(g_players[p].in_play, c.joined[p] || claimed ? 1 : 0) << p;
            }
        }
    }
    g_net_mode = 0;
}

TEST(NetFinish, DecideReleasesTheRemoteSlotAndEscDoesNot) {
    for (int key : {KEY_SPACE, KEY_ESC}) {
        SCOPED_TRACE(key);
        reset_menu_state();
        g_net_mode = 1;
        g_net_handle = -1;
        g_scene = SCENE_FINISH;
        g_players[0].in_play = 1;
        g_players[3].in_play = 1;
        g_players[3].remote = 1;
        g_key_frames[key] = 1;
        finish_scene();
        EXPECT_EQ(g_scene, key == KEY_SPACE ? SCENE_TITLE : SCENE_QUIT);
        EXPECT_EQ(g_players[3].remote, key == KEY_SPACE ? 0 : 1);
        EXPECT_EQ(g_players[3].in_play, key == KEY_SPACE ? 0 : 1);
        EXPECT_EQ(g_players[0].in_play, 1);
    }
    g_net_mode = 0;
}

}  // namespace
