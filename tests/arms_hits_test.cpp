// Direct hits, explosions, stealing and empty hands.
#include <gtest/gtest.h>

#include "arms_fixture.h"
#include "battle/battle_steps.h"
#include "battle/weapon_rules.h"

namespace {

// The base fixture for hit tests: a reset battle at frame 500. Expected frames are read against
// it: a blast records 500, a direct hit's invincibility runs to 680 (500 + 180), and a theft's
// cooldown runs to 560 (500 + 60).
class ArmsHits : public ::testing::Test {
   protected:
    void SetUp() override {
        arms_reset_battle();
        g_frame = 500;
    }
};

// One weapon kind, with whether it explodes on a hit.
struct SeveralEnemiesCase {
    int kind;
    // True only for the bomb and the rocket, whose hits set off a blast.
    bool blast;
};

class ArmsSeveralEnemies : public ArmsHits,
                           public ::testing::WithParamInterface<SeveralEnemiesCase> {};

// Two enemies both hold the weapon's centre: each pays, except after a bomb's or
// rocket's blast, which kills the second without pay (and a waiting one in reach).
TEST_P(ArmsSeveralEnemies, EveryHeldEnemyDiesButABlastPaysOnce) {
    const SeveralEnemiesCase c = GetParam();
    // The weapon sits at 305,200. That is offset (5,0) from enemy 2 and (-5,-5) from enemy 6, so
    // both enemies are inside the box that EnemyBoxIsOpenAtTopAndRight measures.
    arms_present_enemy(2, 300, 200, 600);
    arms_present_enemy(6, 310, 205, 1500);
    Enemy& waiting = g_enemies[9];
    waiting.x = 350;
    waiting.y = 240;       // in blast reach, not entered
    g_players[1].x = 340;  // in blast reach too: an enemy blast spares players
    g_players[1].y = 230;
    Weapon& w = arms_flying(0, c.kind, 0, 305, 200);
    // A nonzero vertical speed, so the check further down shows that a hit clears it to 0.
    w.vy = 3;
    test_weapon_hits(0);
    EXPECT_EQ(g_enemies[2].dead, 1);
    EXPECT_EQ(g_enemies[6].dead, 1);
    EXPECT_EQ(waiting.dead, c.blast ? 1 : 0);
    // Without a blast, each enemy pays: 600 + 1500 = 2100. With a blast, only enemy 2's 600 is
    // paid.
    EXPECT_EQ(g_players[0].score, c.blast ? 600 : 2100);
    EXPECT_EQ(g_players[1].lives, 3);
    EXPECT_EQ(w.exists, 0);
    EXPECT_EQ(w.vy, 0.0);
    // -16 is the value arms_reset_battle leaves. Only a blast stamps the current frame.
    EXPECT_EQ(w.boom_frame, c.blast ? 500 : -16);
}

INSTANTIATE_TEST_SUITE_P(ArmsKinds, ArmsSeveralEnemies,
                         ::testing::Values(SeveralEnemiesCase{WEAPON_DROP_SHOT, false},
                                           SeveralEnemiesCase{WEAPON_ARC_SHOT, false},
                                           SeveralEnemiesCase{WEAPON_BOMB, true},
                                           SeveralEnemiesCase{WEAPON_ROCKET, true},
                                           SeveralEnemiesCase{WEAPON_LANCE, false},
                                           SeveralEnemiesCase{WEAPON_HOMING, false}));

TEST_F(ArmsHits, EnemyBoxIsOpenAtTopAndRight) {
    struct Case {
        int dx, dy;
        bool hit;
    };
    // A hit needs the weapon's offset from the enemy centre to be -15 to 14 in x and -14 to 15 in
    // y. These six cases sit on both sides of each edge.
    const Case cases[] = {{-15, 15, true}, {14, -14, true}, {15, 0, false},
                          {-16, 0, false}, {0, -15, false}, {0, 16, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        arms_reset_battle();
        arms_present_enemy(0, 300, 200);
        arms_flying(0, WEAPON_ARC_SHOT, 0, 300 + c.dx, 200 + c.dy);
        test_weapon_hits(0);
        EXPECT_EQ(g_enemies[0].dead, c.hit ? 1 : 0);
    }
}

TEST_F(ArmsHits, DirectHitsOnSeveralPlayersPayEach) {
    // Players 1 to 3 stand at 301 to 303. All of them are within the lance's reach at 305.
    for (int p = 1; p < 4; ++p) {
        g_players[p].x = 300 + p;
        g_players[p].y = 200;
    }
    g_players[3].lives = 1;  // his last life still pays
    g_players[0].x = 300;    // the owner himself is never hit directly
    g_players[0].y = 200;
    arms_flying(0, WEAPON_LANCE, 0, 305, 200);
    test_weapon_hits(0);
    EXPECT_EQ(g_players[0].lives, 3);
    for (int p = 1; p < 4; ++p) {
        EXPECT_EQ(g_players[p].invincible, 1);
        // A direct hit leaves 180 frames of invincibility: 500 + 180.
        EXPECT_EQ(g_players[p].invincible_until, 680);
    }
    EXPECT_EQ(g_players[1].lives, 2);
    EXPECT_EQ(g_players[3].lives, 0);
    // Three direct hits at 2500 each give 7500. Player 3's hit counts even though it takes his
    // last life.
    EXPECT_EQ(g_players[0].score, 7500);
}

TEST_F(ArmsHits, UnprotectedJoinedPlayersWithLivesOnlyAreHit) {
    struct Case {
        const char* name;
        int lives;
        uint8_t in_play;
        uint8_t invincible;
        bool hit;
    };
    const Case cases[] = {{"open", 2, 1, 0, true},
                          {"out", 0, 1, 0, false},
                          {"not joined", 2, 0, 0, false},
                          {"invincible", 2, 1, 1, false}};
    for (const Case& c : cases) {
        // A plain shot and a bomb go through the same victim rules. For the bomb, the victim
        // stands at its centre.
        for (int kind : {WEAPON_DROP_SHOT, WEAPON_BOMB}) {
            SCOPED_TRACE(testing::Message() << c.name << " kind " << kind);
            arms_reset_battle();
            Player& v = g_players[2];
            v.lives = c.lives;
            v.in_play = c.in_play;
            v.invincible = c.invincible;
            arms_flying(0, kind, 1, v.x, v.y);
            test_weapon_hits(0);
            EXPECT_EQ(v.lives, c.hit ? c.lives - 1 : c.lives);
            // With no victim, the weapon stays in use.
            EXPECT_EQ(g_weapons[0].exists, c.hit ? 0 : 1);
        }
    }
}

// A bomb hits player 1 directly; the blast then spares him, hurts player 2 and its
// own thrower, who pays 1000.
TEST_F(ArmsHits, ExplosionSparesTheDirectlyHitAndCostsTheOwner) {
    g_players[0].x = 330;
    g_players[0].y = 200;
    g_players[1].x = 300;
    g_players[1].y = 200;
    // 63 pixels off on both axes is still in reach, while 64 on one axis is not. So reach here is
    // not a round distance of 63.
    g_players[2].x = 363;  // 63 away: in reach
    g_players[2].y = 137;
    g_players[3].x = 364;  // 64 away: out of reach
    g_players[3].y = 200;
    arms_present_enemy(4, 250, 250).active = 0;
    Weapon& w = arms_flying(0, WEAPON_ROCKET, 0, 300, 200);
    test_weapon_hits(0);
    EXPECT_EQ(g_players[1].lives, 2);
    EXPECT_EQ(g_players[2].lives, 2);
    EXPECT_EQ(g_players[0].lives, 2);
    EXPECT_EQ(g_players[3].lives, 3);
    // The direct hit on player 1 and the blast on player 2 each pay 2500. The owner, 30 pixels off
    // and inside his own blast, pays 1000.
    EXPECT_EQ(g_players[0].score, 2500 + 2500 - 1000);
    // The blast also kills an enemy that has not entered, 50 pixels off on each axis.
    EXPECT_EQ(g_enemies[4].dead, 1);
    EXPECT_EQ(w.boom_frame, 500);
    EXPECT_EQ(w.exists, 0);
}

TEST_F(ArmsHits, ExplosionTakingTheLastLifePaysNothing) {
    g_players[1].x = 300;
    g_players[1].y = 200;
    g_players[2].x = 320;
    g_players[2].y = 200;
    g_players[2].lives = 1;
    g_players[0].x = 280;  // the owner on his last life: no penalty either
    g_players[0].y = 200;
    g_players[0].lives = 1;
    arms_flying(0, WEAPON_BOMB, 0, 300, 200);
    test_weapon_hits(0);
    EXPECT_EQ(g_players[2].lives, 0);
    EXPECT_EQ(g_players[0].lives, 0);
    // Only the direct hit on player 1 pays. The blast takes two last lives, which brings neither
    // pay nor penalty.
    EXPECT_EQ(g_players[0].score, 2500);
}

TEST_F(ArmsHits, WeaponThatJustLeftTheScreenStillHits) {
    arms_players_leave();
    arms_present_enemy(0, 300, 510);
    // This step moves the shot 3 pixels right to 300 and down to 513. That puts it (0,3) from the
    // enemy, and the hit is still tested on the step the shot goes out of use.
    Weapon& w = arms_flying(0, WEAPON_ARC_SHOT, 0, 297, 505, 1);
    w.vy = 8;  // falls to 513 this step and goes out of use there
    step_weapon_slots();
    EXPECT_EQ(w.exists, 0);
    EXPECT_EQ(g_enemies[0].dead, 1);
}

class ArmsSteal : public ArmsHits {
   protected:
    void SetUp() override {
        ArmsHits::SetUp();
        // Player 0 empty-handed between player 1 and player 2, both armed.
        g_players[0].x = 300;
        g_players[0].y = 200;
        g_players[1].x = 316;
        g_players[1].y = 200;
        g_players[1].held_weapon = WEAPON_LANCE;
        g_players[2].x = 290;
        g_players[2].y = 188;
        g_players[2].held_weapon = WEAPON_BOMB;
        carried(0, 1, WEAPON_LANCE);
        carried(1, 2, WEAPON_BOMB);
        // A weapon player 2 has already fired. A theft from player 2 should hand it over as well.
        arms_flying(2, WEAPON_HOMING, 2, 100, 100);  // player 2's, still flying
    }
    static void carried(int slot, int owner, int kind) {
        Weapon& w = g_weapons[slot];
        w.exists = 1;
        w.owner = owner;
        w.kind = kind;
    }
};

TEST_F(ArmsSteal, RobsTwoNeighboursInOneStepAndTakesTheirFlyingWeapons) {
    steal_weapons();
    empty_hands();
    // Player 0 robs both players, yet ends holding player 2's bomb.
    EXPECT_EQ(g_players[0].held_weapon, WEAPON_BOMB);
    EXPECT_EQ(g_players[1].held_weapon, NO_WEAPON);
    EXPECT_EQ(g_players[2].held_weapon, NO_WEAPON);
    // Slot 2 is included: a weapon in flight changes owner along with the carried ones.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g_weapons[i].owner, 0);
    // The thief and both victims get a cooldown to 560, which is 500 + 60.
    for (int p = 0; p < 3; ++p) EXPECT_EQ(g_players[p].swap_until, 560);

    // The handed-over homing weapon now hits its former owner and pays the thief.
    g_weapons[2].x = g_players[2].x;
    g_weapons[2].y = g_players[2].y;
    // Player 2's own homing weapon now counts as player 0's, so the hit on player 2 pays player 0
    // 2500.
    test_weapon_hits(2);
    EXPECT_EQ(g_players[2].lives, 2);
    EXPECT_EQ(g_players[0].score, 2500);
}

TEST_F(ArmsSteal, CooldownsInvincibilityAndReach) {
    struct Case {
        const char* name;
        void (*arrange)();
        int thief_holds;
    };
    // A cooldown blocks while swap_until is greater than g_frame: 501 blocks at frame 500, while
    // 500 does not. The thief's invincibility and joined state are not checked, but the victims'
    // invincibility is.
    const Case cases[] = {
        {"thief's cooldown running", [] { g_players[0].swap_until = 501; }, NO_WEAPON},
        {"thief's cooldown just over", [] { g_players[0].swap_until = 500; }, WEAPON_BOMB},
        {"victims' cooldowns running",
         [] { g_players[1].swap_until = g_players[2].swap_until = 510; }, NO_WEAPON},
        {"victims invincible", [] { g_players[1].invincible = g_players[2].invincible = 1; },
         NO_WEAPON},
        {"invincible thief robs", [] { g_players[0].invincible = 1; }, WEAPON_BOMB},
        {"thief with no lives", [] { g_players[0].lives = 0; }, NO_WEAPON},
        {"victims with no lives", [] { g_players[1].lives = g_players[2].lives = 0; }, NO_WEAPON},
        {"thief holds something", [] { g_players[0].held_weapon = WEAPON_ARC_SHOT; },
         WEAPON_ARC_SHOT},
        {"17 pixels away",
         [] {
             g_players[1].x = 317;
             g_players[2].x = 500;
         },
         NO_WEAPON},
        {"not joined still robs", [] { g_players[0].in_play = 0; }, WEAPON_BOMB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again for each case to rebuild the whole arrangement, since the earlier case
        // has robbed or changed it.
        SetUp();
        c.arrange();
        steal_weapons();
        EXPECT_EQ(g_players[0].held_weapon, c.thief_holds);
    }
}

TEST_F(ArmsSteal, FarOffPlayersAreOutOfReach) {
    // The two sides are 2,200,000 pixels apart vertically, and the square of that exceeds 32 bits.
    // A theft must not occur.
    g_players[1].y = -1100000;  // drifted off the top under turned gravity
    g_players[2].y = -1100000;
    g_players[0].y = 1100000;
    steal_weapons();
    EXPECT_EQ(g_players[0].held_weapon, NO_WEAPON);
    EXPECT_EQ(g_players[1].held_weapon, WEAPON_LANCE);
}

TEST_F(ArmsSteal, RobbedPlayerCannotRobBack) {
    steal_weapons();
    // For frames 501 to 559, every cooldown is still running, so player 1 cannot take back a
    // weapon.
    for (g_frame = 501; g_frame < 560; ++g_frame) {
        steal_weapons();
        ASSERT_EQ(g_players[1].held_weapon, NO_WEAPON) << g_frame;
    }
    steal_weapons();  // step 560: the cooldowns are over and player 1 robs player 0
    EXPECT_EQ(g_players[1].held_weapon, WEAPON_BOMB);
    EXPECT_EQ(g_players[0].held_weapon, NO_WEAPON);
}

TEST_F(ArmsSteal, EmptyHandsOrArmedNeighboursExchangeNothing) {
    // A thief who is already armed takes nothing.
    g_players[0].held_weapon = WEAPON_DROP_SHOT;
    steal_weapons();
    EXPECT_EQ(g_players[1].held_weapon, WEAPON_LANCE);
    for (Player& p : g_players) p.held_weapon = NO_WEAPON;
    // With every hand empty there is nothing to take, so slot 0 stays with player 1.
    steal_weapons();
    EXPECT_EQ(g_weapons[0].owner, 1);
}

TEST_F(ArmsHits, EmptyHandsKeepKindsOfOwnedSlotsInAnyState) {
    // Every player starts with a rocket. empty_hands only clears the hands of players who own no
    // slot.
    for (Player& p : g_players) p.held_weapon = WEAPON_ROCKET;
    g_weapons[5].owner = 1;  // taken out of use this step: still counts
    g_weapons[5].exists = 0;
    arms_flying(6, WEAPON_LANCE, 3, 10, 10);
    empty_hands();
    EXPECT_EQ(g_players[0].held_weapon, NO_WEAPON);
    // Player 1 owns slot 5, which is out of use, and still keeps his rocket. Player 3 owns a lance
    // but also keeps the rocket: the held kind is not rewritten from the slot.
    EXPECT_EQ(g_players[1].held_weapon, WEAPON_ROCKET);
    EXPECT_EQ(g_players[2].held_weapon, NO_WEAPON);
    EXPECT_EQ(g_players[3].held_weapon, WEAPON_ROCKET);
}

}  // namespace
