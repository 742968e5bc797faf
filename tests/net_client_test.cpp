// The client's side of the exchange without a connection: whole state messages taken in
// any split, the start greeting between them, and the local input on the remote record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "battle_fixture.h"
#include "net/client_exchange.h"
#include "net_test_bytes.h"

namespace {

// A fixture that sets up the battle tables and then resets the client exchange before each test,
// so no partial message or remote slot from an earlier test carries over.
class NetClient : public BattleFixture {
   protected:
    void SetUp() override {
        BattleFixture::SetUp();
        reset_client_exchange();
    }

    // Feeds the source to the client in pieces of the given sizes (the last repeats).
    static int feed(MemorySource& source, const std::vector<int>& pieces) {
        // Sums the whole state messages that client_take_states reports across all reads; pieces
        // must hold at least one size, because the last size is reused once k runs past the end.
        int taken = 0;
        size_t k = 0;
        while (source.left() > 0) {
            // Example: pieces {320, 1440} on two messages read 320, then 1440 again and again, and
            // the last read is cut to what is left.
            int n = pieces[k < pieces.size() ? k : pieces.size() - 1];
            if (n > source.left()) n = source.left();
            taken += client_take_states(MemorySource::read, &source, n);
            ++k;
        }
        return taken;
    }
};

// One way of cutting a stream: a name for the trace, and the read sizes given to feed.
struct SplitCase {
    const char* name;
    std::vector<int> pieces;
};

// The block sizes add up to one message: 320 + 1440 + 1600 + 240 + 14400 + 4 + 4 = 18008. The
// short-then-long case reads N-1 and then N+1, which ends on exactly two messages.
const SplitCase SPLIT_CASES[] = {
    {"whole messages", {NET_STATE_BYTES}},
    {"by block", {320, 1440, 1600, 240, 14400, 4, 4}},
    {"a byte at a time", {1}},
    {"greeting-sized pieces", {19}},
    {"one short of a message, then the rest", {NET_STATE_BYTES - 1, NET_STATE_BYTES + 1}},
    {"all at once", {3 * NET_STATE_BYTES}},
};

TEST_F(NetClient, TakesWholeStateMessagesInAnySplitAndKeepsTheNewest) {
    for (const SplitCase& c : SPLIT_CASES) {
        SCOPED_TRACE(c.name);
        reset_client_exchange();
        MemorySource source;
        // The values set before each pack_state are what that message must carry. Setting them
        // back to -5, 0 and 0 afterwards means that only a taken message can bring back 42, 222
        // and the lance.
        g_frame = 41;
        g_players[1].x = 111;
        source.append(pack_state(1).data(), NET_STATE_BYTES);
        g_frame = 42;
        g_players[1].x = 222;
        g_weapons[7].kind = WEAPON_LANCE;
        source.append(pack_state(2).data(), NET_STATE_BYTES);
        g_frame = -5;
        g_players[1].x = 0;
        g_weapons[7].kind = 0;
        EXPECT_EQ(feed(source, c.pieces), 2);
        EXPECT_EQ(g_frame, 42);
        EXPECT_EQ(g_players[1].x, 222);
        EXPECT_EQ(g_weapons[7].kind, WEAPON_LANCE);
        EXPECT_EQ(g_client.remote, 2);
        // A fill of 0 shows that no bytes of a part message are left in the intake.
        EXPECT_EQ(g_client.intake.fill, 0);
    }
}

TEST_F(NetClient, ReadsBeforeTheFirstWholeStateKeepTheTables) {
    g_players[0].x = 99;
    std::vector<uint8_t> message = pack_state(3);
    Player before[PLAYER_COUNT];
    g_players[0].x = 1234;  // what the client holds now; the message says 99
    std::memcpy(before, g_players, sizeof before);
    g_frame = 7;

    MemorySource source;
    source.append(message.data(), NET_STATE_BYTES - 1);
    // A count of 0 reads nothing. N-1 bytes then fill the intake to one byte short of a state,
    // which must not touch any table.
    EXPECT_EQ(client_take_states(MemorySource::read, &source, 0), 0);
    EXPECT_EQ(client_take_states(MemorySource::read, &source, NET_STATE_BYTES - 1), 0);
    EXPECT_EQ(std::memcmp(before, g_players, sizeof before), 0);
    EXPECT_EQ(g_frame, 7);
    EXPECT_EQ(g_client.remote, NET_NO_REMOTE_SLOT);

    // A source that has fewer bytes than counted takes nothing and waits.
    EXPECT_EQ(client_take_states(MemorySource::read, &source, 50), 0);
    EXPECT_EQ(g_client.intake.fill, NET_STATE_BYTES - 1);

    // The final byte completes the message: one state is taken, and the 99 packed earlier replaces
    // the 1234 held.
    source.append(message.data() + NET_STATE_BYTES - 1, 1);
    EXPECT_EQ(client_take_states(MemorySource::read, &source, 1), 1);
    EXPECT_EQ(g_players[0].x, 99);
    EXPECT_EQ(g_client.remote, 3);
}

TEST_F(NetClient, StartGreetingBetweenStatesKeepsAlignment) {
    // The piece sizes cut inside the greeting, on its 19-byte edge and just past it, and at a
    // whole message. 40000 is more than the whole stream, 2 x 18008 + 2 x 19 = 36054.
    for (int piece : {1, 7, 19, 20, NET_STATE_BYTES, 40000}) {
        SCOPED_TRACE(piece);
        reset_client_exchange();
        MemorySource source;
        g_frame = 300;
        source.append(pack_state(1).data(), NET_STATE_BYTES);
        source.append(NET_START_GREETING, NET_START_GREETING_BYTES);
        g_frame = 0;
        g_players[2].y = 77;
        source.append(pack_state(0).data(), NET_STATE_BYTES);
        source.append(NET_START_GREETING, NET_START_GREETING_BYTES);
        g_players[2].y = 0;
        g_frame = -1;
        // The greetings are not counted, so two states are taken from four items.
        EXPECT_EQ(feed(source, {piece}), 2);
        EXPECT_EQ(g_frame, 0);
        EXPECT_EQ(g_players[2].y, 77);
        EXPECT_EQ(g_client.remote, NET_NO_REMOTE_SLOT);  // a battle has begun since
        EXPECT_EQ(g_client.intake.fill, 0);
        // A state after the greeting is still read from its first byte, so its remote index 3
        // comes through.
        source.append(pack_state(3).data(), NET_STATE_BYTES);
        EXPECT_EQ(feed(source, {piece}), 1);
        EXPECT_EQ(g_client.remote, 3);
    }
}

// The greeting's byte 14 falls on the padding of the first Player record, which the host
// never writes: a state message whose other first bytes equal the greeting's is a state.
TEST_F(NetClient, StateWithTheGreetingsLeadingFieldsIsNoGreeting) {
    // These guard the premise of the test: the greeting is 19 bytes long, and its byte 14 is not
    // zero, so it can differ from the unwritten padding.
    ASSERT_EQ(NET_START_GREETING_BYTES, 19);
    ASSERT_NE(NET_START_GREETING[14], 0);
    std::memcpy(&g_players[0], NET_START_GREETING, 14);  // x, y, lives, facing, airborne
    g_frame = 55;
    MemorySource source;
    source.append(pack_state(2).data(), NET_STATE_BYTES);
    g_frame = 0;
    // Reads of 19 bytes put the state's first bytes in the same size of window that a greeting
    // would take.
    EXPECT_EQ(feed(source, {19}), 1);
    EXPECT_EQ(g_client.remote, 2);  // no greeting forgot it
    EXPECT_EQ(g_frame, 55);
}

// ---- input ---------------------------------------------------------------------------

constexpr int CLIENT_SLOT = 2;

class NetClientInput : public BattleFixture {
   protected:
    void SetUp() override {
        BattleFixture::SetUp();
        place_player(CLIENT_SLOT, 300, 200);
    }
    // Marks the weapon slot as existing, unfired and owned by the client's player, and gives the
    // player the same kind as its held weapon, so the two agree.
    static void carry(int slot, int kind) {
        Weapon& w = g_weapons[slot];
        w.exists = 1;
        w.fired = 0;
        w.owner = CLIENT_SLOT;
        w.kind = kind;
        g_players[CLIENT_SLOT].held_weapon = kind;
    }
    // A count of 1 is a fresh press. The next test shows that a count of 2, a held button, does
    // nothing.
    static void press_throw() { g_pad_frames[0][PAD_BUTTON2] = 1; }
};

struct ThrowCase {
    int kind;
    uint8_t facing;
    // The weapon's speed expected after the throw, for each kind and facing.
    double vx, vy;
};

// The throw speeds, without reversed gravity even where the host has it.
const ThrowCase THROW_CASES[] = {
    {WEAPON_DROP_SHOT, 0, -10, 0}, {WEAPON_DROP_SHOT, 1, 10, 0}, {WEAPON_ARC_SHOT, 0, 0, -7},
    {WEAPON_BOMB, 1, 0, -3},       {WEAPON_ROCKET, 1, 0, 0},     {WEAPON_LANCE, 0, -15, 0},
    {WEAPON_HOMING, 0, 0, 0},
};

TEST_F(NetClientInput, ThrowSpeedsAndTheJump) {
    // Each case runs with g_particles[0].dir at +1 and at -1. The expected speeds do not change.
    for (bool reversed : {false, true}) {
        for (const ThrowCase& c : THROW_CASES) {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << " reversed " << reversed);
            // Runs the fixture again so that each case starts from fresh tables, because TearDown
            // does not run between loop passes.
            SetUp();
            g_stage = 3;
            g_particles[0].dir = reversed ? -1 : 1;
            carry(5, c.kind);
            g_players[CLIENT_SLOT].facing = c.facing;
            press_throw();
            client_apply_input(CLIENT_SLOT);
            const Weapon& w = g_weapons[5];
            EXPECT_EQ(w.fired, 1);
            EXPECT_EQ(w.dir, c.facing);
            EXPECT_EQ(w.vx, c.vx);
            EXPECT_EQ(w.vy, c.vy);
            EXPECT_EQ(g_players[CLIENT_SLOT].held_weapon, NO_WEAPON);
            // The player is placed on the ground, so the same press also jumps at -7.
            EXPECT_EQ(g_players[CLIENT_SLOT].vy, -7.0);
            EXPECT_EQ(g_players[CLIENT_SLOT].airborne, 1);
        }
    }
}

// A press in the air throws and leaves the fall as it was: no second jump.
TEST_F(NetClientInput, PressInTheAirThrowsWithoutJumping) {
    carry(5, WEAPON_LANCE);
    g_players[CLIENT_SLOT].airborne = 1;
    // An arbitrary falling speed that must come out unchanged.
    g_players[CLIENT_SLOT].vy = 3.25;
    press_throw();
    client_apply_input(CLIENT_SLOT);
    EXPECT_EQ(g_weapons[5].fired, 1);
    EXPECT_EQ(g_players[CLIENT_SLOT].vy, 3.25);
    EXPECT_EQ(g_players[CLIENT_SLOT].airborne, 1);
}

TEST_F(NetClientInput, WithoutLivesNoThrowButTheJumpShows) {
    carry(4, WEAPON_BOMB);
    // With lives at -1 the weapon stays unfired, but the jump still happens.
    g_players[CLIENT_SLOT].lives = -1;
    press_throw();
    client_apply_input(CLIENT_SLOT);
    EXPECT_EQ(g_weapons[4].fired, 0);
    EXPECT_EQ(g_players[CLIENT_SLOT].vy, -7.0);
    EXPECT_EQ(g_players[CLIENT_SLOT].airborne, 1);
}

TEST_F(NetClientInput, OnlyPadOnesFreshPressThrowsOrJumps) {
    struct Case {
        const char* name;
        void (*press)();
        bool acts;
    };
    // Only pad index 0 with button 2 at count 1 acts. A held count, another button, pad index 3
    // and both keys all leave the weapon and the jump alone.
    const Case cases[] = {
        {"pad 1 decide pressed", [] { g_pad_frames[0][PAD_BUTTON2] = 1; }, true},
        {"pad 1 decide held", [] { g_pad_frames[0][PAD_BUTTON2] = 2; }, false},
        {"pad 1 other button", [] { g_pad_frames[0][PAD_BUTTON3] = 1; }, false},
        {"pad 4 decide", [] { g_pad_frames[3][PAD_BUTTON2] = 1; }, false},
        {"period key", [] { g_key_frames[KEY_PERIOD] = 1; }, false},
        {"space key", [] { g_key_frames[KEY_SPACE] = 1; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        carry(0, WEAPON_DROP_SHOT);
        c.press();
        client_apply_input(CLIENT_SLOT);
        EXPECT_EQ(g_weapons[0].fired, c.acts ? 1 : 0);
        EXPECT_EQ(g_players[CLIENT_SLOT].airborne, c.acts ? 1 : 0);
    }
}

TEST_F(NetClientInput, Steering) {
    struct Case {
        const char* name;
        int right_key, left_key, right_pad, left_pad;
        double vx;
        uint8_t facing;
    };
    // Counts of 1, 5, 3 and 2 all steer, so a held button steers as well as a fresh one. Each side
    // adds 0.14 to vx. With both held the sum is 0 and the facing ends at 0. With nothing pressed
    // the facing stays at the 1 set below.
    const Case cases[] = {
        {"right key", 1, 0, 0, 0, 0.14, 1},     {"pad 1 right", 0, 0, 5, 0, 0.14, 1},
        {"left key", 0, 3, 0, 0, -0.14, 0},     {"pad 1 left", 0, 0, 0, 1, -0.14, 0},
        {"right and left", 2, 0, 0, 2, 0.0, 0}, {"nothing", 0, 0, 0, 0, 0.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        g_players[CLIENT_SLOT].facing = 1;
        g_key_frames[KEY_RIGHT] = c.right_key;
        g_key_frames[KEY_LEFT] = c.left_key;
        g_pad_frames[0][PAD_RIGHT] = c.right_pad;
        g_pad_frames[0][PAD_LEFT] = c.left_pad;
        g_pad_frames[1][PAD_RIGHT] = 1;  // other pads steer nothing on the client
        client_apply_input(CLIENT_SLOT);
        EXPECT_NEAR(g_players[CLIENT_SLOT].vx, c.vx, 1e-12);
        EXPECT_EQ(g_players[CLIENT_SLOT].facing, c.facing);
    }
}

TEST_F(NetClientInput, SlotOutsideTheTableChangesNothing) {
    g_key_frames[KEY_RIGHT] = 1;
    press_throw();
    Player before[PLAYER_COUNT];
    std::memcpy(before, g_players, sizeof before);
    // Slots below 0 or at 4 and above fall outside the table. The whole player table is compared
    // byte for byte to show that nothing was written.
    for (int slot : {-1, 4, 1000, INT32_MIN}) client_apply_input(slot);
    EXPECT_EQ(std::memcmp(before, g_players, sizeof before), 0);
}

}  // namespace
