// The players' sub-steps of the battle step: input, throw and jump, friction, gravity,
// move and enemy contact, falling out, wrap, extra lives, normalisation, invincibility;
// and whole steps, whose results show the order of the sub-steps.
#include <gtest/gtest.h>

#include "battle/step.h"
#include "battle_fixture.h"

namespace {

class BattleStep : public BattleFixture {
   protected:
    static void set_reversed(bool reversed) {
        g_stage = reversed ? 3 : 0;
        g_particles[0].dir = reversed ? -1 : 1;
    }

    // A weapon of the kind carried by player p in slot s.
    static void give_weapon(int p, int s, int kind) {
        Weapon& w = g_weapons[s];
        w = Weapon{};
        w.exists = 1;
        w.owner = p;
        w.kind = kind;
        w.x = g_players[p].x;
        w.y = g_players[p].y;
        g_players[p].held_weapon = kind;
    }

    static void press_action(int p) { g_pad_frames[p][PAD_BUTTON2] = 1; }
};

TEST_F(BattleStep, DirectionsAndFacing) {
    struct Case {
        const char* name;
        bool right, left;
        double want_vx;
        uint8_t want_facing;
    } cases[] = {
        {"right", true, false, 1.14, 1},
        {"left", false, true, 0.86, 0},
        {"both cancel, face left", true, true, 1.0, 0},
        {"none", false, false, 1.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int p = 0; p < PLAYER_COUNT; ++p) {
            g_players[p].vx = 1.0;
            g_players[p].facing = 1;
            // Not joined and out: directions still act.
            g_players[p].in_play = 0;
            g_players[p].lives = -1;
        }
        std::memset(g_key_frames, 0, sizeof g_key_frames);
        std::memset(g_pad_frames, 0, sizeof g_pad_frames);
        for (int p = 0; p < 2; ++p) {
            g_pad_frames[p][PAD_RIGHT] = c.right ? 5 : 0;
            g_pad_frames[p][PAD_LEFT] = c.left ? 1 : 0;
        }
        g_key_frames[KEY_F] = c.right ? 2 : 0;  // player 3 by keys
        g_key_frames[KEY_D] = c.left ? 9 : 0;
        g_pad_frames[3][PAD_RIGHT] = c.right ? 1 : 0;  // player 4 by key and pad at once
        g_key_frames[KEY_RIGHT] = c.right ? 1 : 0;
        g_key_frames[KEY_LEFT] = c.left ? 3 : 0;
        read_player_inputs();
        for (int p = 0; p < PLAYER_COUNT; ++p) {
            EXPECT_NEAR(g_players[p].vx, c.want_vx, 1e-12) << "slot " << p;
            EXPECT_EQ(g_players[p].facing, c.want_facing) << "slot " << p;
        }
    }
}

TEST_F(BattleStep, PressJumpsOrThrows) {
    struct Case {
        const char* name;
        uint8_t airborne;
        int kind;  // NO_WEAPON for an empty hand
        int32_t lives;
        uint8_t in_play;
        bool want_jump;
        bool want_throw;
    } cases[] = {
        {"ground, empty hand: jump", 0, NO_WEAPON, 3, 1, true, false},
        {"air, empty hand: nothing", 1, NO_WEAPON, 3, 1, false, false},
        {"air, weapon: throw only", 1, WEAPON_BOMB, 3, 1, false, true},
        {"ground, weapon: both", 0, WEAPON_LANCE, 3, 1, true, true},
        {"out of lives", 0, WEAPON_BOMB, -1, 1, false, false},
        {"no lives left yet", 0, WEAPON_BOMB, 0, 1, false, false},
        {"not joined", 0, WEAPON_BOMB, 3, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        place_player(2, 200, 200, c.lives);
        Player& p = g_players[2];
        p.in_play = c.in_play;
        p.airborne = c.airborne;
        p.vy = 0.5;
        if (c.kind != NO_WEAPON) give_weapon(2, 7, c.kind);
        g_key_frames[KEY_A] = 1;
        read_player_inputs();
        EXPECT_EQ(p.vy, c.want_jump ? -7.0 : 0.5);
        EXPECT_EQ(p.airborne, c.want_jump ? 1 : c.airborne);
        EXPECT_EQ(g_weapons[7].fired, c.want_throw ? 1 : 0);
        if (c.want_jump || c.want_throw) {
            EXPECT_EQ(p.held_weapon, NO_WEAPON);
        }
    }
}

TEST_F(BattleStep, OnlyAFreshPressActs) {
    place_player(0, 200, 200);
    for (int counter : {0, 2, 30}) {
        for (int slot = 0; slot < PAD_SLOT_COUNT; ++slot) g_pad_frames[0][slot] = counter;
        read_player_inputs();
        EXPECT_EQ(g_players[0].vy, 0.0) << counter;
    }
    for (int slot : {PAD_BUTTON2, PAD_BUTTON3, PAD_BUTTON4, PAD_BUTTON1}) {
        SetUp();
        place_player(0, 200, 200);
        g_pad_frames[0][slot] = 1;
        read_player_inputs();
        EXPECT_EQ(g_players[0].vy, -7.0) << slot;
    }
    // Player 4's period key, and no key for players 1 and 2.
    SetUp();
    place_player(3, 200, 200);
    place_player(1, 200, 200);
    g_key_frames[KEY_PERIOD] = 1;
    g_key_frames[KEY_A] = 1;
    g_key_frames[KEY_SPACE] = 1;
    read_player_inputs();
    EXPECT_EQ(g_players[3].vy, -7.0);
    EXPECT_EQ(g_players[1].vy, 0.0);
}

struct ThrowCase {
    int kind;
    uint8_t facing;
    bool reversed;
    double want_vx;
    double want_vy;
};

TEST_F(BattleStep, ThrowSpeedsUnderBothGravities) {
    const ThrowCase cases[] = {
        {WEAPON_DROP_SHOT, 1, false, 10, 0}, {WEAPON_DROP_SHOT, 0, false, -10, 0},
        {WEAPON_ARC_SHOT, 1, false, 0, -7},  {WEAPON_ARC_SHOT, 0, true, 0, 7},
        {WEAPON_BOMB, 0, false, 0, -3},      {WEAPON_BOMB, 1, true, 0, 3},
        {WEAPON_ROCKET, 1, false, 0, 0},     {WEAPON_ROCKET, 0, true, 0, 0},
        {WEAPON_LANCE, 1, true, 15, 0},      {WEAPON_LANCE, 0, false, -15, 0},
        {WEAPON_HOMING, 0, false, 0, 0},     {WEAPON_HOMING, 1, true, 0, 0},
        {WEAPON_DROP_SHOT, 0, true, -10, 0},
    };
    for (const ThrowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " facing " << int(c.facing)
                                        << " reversed " << c.reversed);
        SetUp();
        set_reversed(c.reversed);
        place_player(1, 300, 300);
        g_players[1].airborne = 1;
        g_players[1].facing = c.facing;
        give_weapon(1, 12, c.kind);
        press_action(1);
        read_player_inputs();
        const Weapon& w = g_weapons[12];
        EXPECT_EQ(w.fired, 1);
        EXPECT_EQ(w.dir, c.facing);
        EXPECT_EQ(w.vx, c.want_vx);
        EXPECT_EQ(w.vy, c.want_vy);
        EXPECT_EQ(w.owner, 1);  // stays the thrower's
        EXPECT_EQ(w.x, 300);
        EXPECT_EQ(g_players[1].held_weapon, NO_WEAPON);
    }
}

TEST_F(BattleStep, ThrowTakesEveryCarriedSlotAndTurnsWithThePress) {
    place_player(0, 100, 100);
    g_players[0].airborne = 1;
    g_players[0].facing = 1;
    give_weapon(0, 3, WEAPON_LANCE);
    give_weapon(0, 9, WEAPON_DROP_SHOT);
    g_weapons[9].exists = 0;           // not consulted
    give_weapon(1, 10, WEAPON_LANCE);  // another player's
    g_weapons[5] = g_weapons[3];
    g_weapons[5].fired = 1;  // already flying
    g_weapons[5].vx = 2.5;
    g_pad_frames[0][PAD_LEFT] = 4;
    press_action(0);
    read_player_inputs();
    EXPECT_EQ(g_weapons[3].vx, -15.0);  // the press turned him left first
    EXPECT_EQ(g_weapons[3].dir, 0);
    EXPECT_EQ(g_weapons[9].fired, 1);
    EXPECT_EQ(g_weapons[9].vx, -10.0);
    EXPECT_EQ(g_weapons[10].fired, 0);
    EXPECT_EQ(g_weapons[5].vx, 2.5);
    // A kind outside the table changes nothing.
    Weapon odd{};
    odd.kind = 99;
    odd.vx = 1.25;
    apply_throw_speed(odd, 1);
    EXPECT_EQ(odd.vx, 1.25);
}

TEST_F(BattleStep, FrictionLevelsOffAndLeavesAResidue) {
    for (int direction : {1, -1}) {
        SCOPED_TRACE(direction);
        SetUp();
        Player& p = g_players[0];
        const int slot = direction > 0 ? PAD_RIGHT : PAD_LEFT;
        g_pad_frames[0][slot] = 1;
        read_player_inputs();
        apply_friction();
        EXPECT_NEAR(p.vx, 0.10 * direction, 1e-12);
        for (int i = 0; i < 200; ++i) {
            read_player_inputs();
            apply_friction();
        }
        EXPECT_NEAR(p.vx, 4.96 * direction, 1e-9);
        EXPECT_EQ(p.dx, p.vx);
        g_pad_frames[0][slot] = 0;
        for (int i = 0; i < 300; ++i) apply_friction();
        EXPECT_GE(p.vx, 0.0);
        EXPECT_LT(p.vx, 0.04);
        const double residue = p.vx;
        apply_friction();
        EXPECT_EQ(p.vx, residue);  // never decays
    }
    struct Case {
        double vx, want;
    } cases[] = {{9.0, 4.96}, {-9.0, -4.96}, {-0.02, 0.02}, {0.03, 0.03}, {0.0, 0.0}};
    for (const Case& c : cases) {
        g_players[2].vx = c.vx;
        apply_friction();
        EXPECT_NEAR(g_players[2].vx, c.want, 1e-12) << c.vx;
        EXPECT_EQ(g_players[2].dx, g_players[2].vx);
    }
}

TEST_F(BattleStep, GravityInScreenTerms) {
    struct Case {
        bool reversed;
        double vy, want;
    } cases[] = {{false, 0.0, 0.17}, {false, -7.0, -6.83}, {true, 2.0, 1.83}, {true, 0.0, -0.17}};
    for (const Case& c : cases) {
        set_reversed(c.reversed);
        for (Player& p : g_players) p.vy = c.vy;
        players_into_gravity_terms();
        apply_gravity();
        for (const Player& p : g_players) {
            EXPECT_NEAR(p.vy, c.want, 1e-12) << c.reversed << " " << c.vy;
            EXPECT_EQ(p.dy, p.vy);
        }
    }
    // A jump under reversed gravity goes down the screen.
    set_reversed(true);
    place_player(0, 200, 200);
    g_players[0].vy = 0.0;
    players_into_gravity_terms();
    press_action(0);
    read_player_inputs();
    apply_gravity();
    EXPECT_NEAR(g_players[0].vy, 6.83, 1e-12);
}

TEST_F(BattleStep, EnemyContactAndInvincibilityTiming) {
    battle_set_row(8, TILE_BLOCK);
    place_player(0, 200, 241);  // standing on row 8 (pixels 256-287)
    place_player(1, 400, 241);
    g_players[1].invincible = 1;
    g_players[1].invincible_until = 1000;
    place_enemy(0, 210, 241);
    place_enemy(1, 410, 241);
    int hurt_steps[3] = {0, 0, 0};
    int hurts = 0;
    for (g_frame = 10; g_frame < 400 && hurts < 3; ++g_frame) {
        const int32_t before = g_players[0].lives;
        move_players();
        if (g_players[0].lives < before) hurt_steps[hurts++] = g_frame;
        end_invincibility();
    }
    EXPECT_EQ(hurt_steps[0], 10);
    EXPECT_EQ(hurt_steps[1], 191);  // protected up to and including step 190
    EXPECT_EQ(hurt_steps[2], 372);
    EXPECT_EQ(g_players[0].lives, 0);  // taken out by the normalisation, not here
    EXPECT_EQ(g_players[0].invincible_until, 372 + 180);
    EXPECT_EQ(g_players[1].lives, 3);  // invincible through all of it
    EXPECT_EQ(g_players[0].x, 200);
    EXPECT_EQ(g_players[0].airborne, 0);
}

TEST_F(BattleStep, OnlyPlayersInTheBattleMove) {
    place_player(0, 100, 100, 0);
    place_player(1, 100, 100);
    g_players[1].in_play = 0;
    place_player(2, 100, 100, -1);
    place_player(3, 100, 100);
    for (Player& p : g_players) p.dx = 5, p.dy = 5;
    move_players();
    EXPECT_EQ(g_players[0].x, 100);
    EXPECT_EQ(g_players[1].y, 100);
    EXPECT_EQ(g_players[2].x, 100);
    EXPECT_EQ(g_players[3].x, 105);
    EXPECT_EQ(g_players[3].y, 105);
}

TEST_F(BattleStep, FallLineAndRespawn) {
    g_respawn_y = 192;
    g_frame = 77;
    place_player(0, 100, 508);
    place_player(1, 150, 509);
    g_players[1].vx = 3;
    g_players[1].vy = 9;
    g_players[1].dx = 3;
    give_weapon(1, 6, WEAPON_BOMB);
    give_weapon(1, 2, WEAPON_ARC_SHOT);
    g_weapons[2].fired = 1;  // flying: not dropped
    fall_wrap_extra_lives();
    EXPECT_EQ(g_players[0].lives, 3);
    EXPECT_EQ(g_players[0].y, 508);
    const Player& p = g_players[1];
    EXPECT_EQ(p.lives, 2);
    EXPECT_EQ(p.x, 320);
    EXPECT_EQ(p.y, 192);
    EXPECT_EQ(p.vx, 0);
    EXPECT_EQ(p.vy, 0);
    EXPECT_EQ(p.dx, 0);
    EXPECT_EQ(p.invincible, 1);
    EXPECT_EQ(p.invincible_until, 257);
    EXPECT_EQ(p.held_weapon, NO_WEAPON);
    EXPECT_EQ(g_weapons[6].owner, WEAPON_OWNER_FREE);
    EXPECT_EQ(g_weapons[6].x, 150);  // lies where it was, below the screen
    EXPECT_EQ(g_weapons[6].y, 509);
    EXPECT_EQ(g_weapons[2].owner, 1);
}

TEST_F(BattleStep, Wrap) {
    struct Case {
        int32_t x, want;
    } cases[] = {{654, 654}, {655, -13}, {-14, -14}, {-15, 653}, {700, 32}, {-700, -32}};
    for (const Case& c : cases) {
        g_players[2].x = c.x;
        g_players[2].y = 100;
        fall_wrap_extra_lives();
        EXPECT_EQ(g_players[2].x, c.want) << c.x;
    }
}

TEST_F(BattleStep, ExtraLivesOnePerStep) {
    place_player(0, 100, 100);
    g_players[0].score = 9999;
    fall_wrap_extra_lives();
    EXPECT_EQ(g_players[0].lives, 3);
    g_players[0].score = 10000;
    fall_wrap_extra_lives();
    EXPECT_EQ(g_players[0].lives, 4);
    EXPECT_EQ(g_players[0].next_life_at, 2);

    place_player(3, 100, 100, -1);  // also for a slot that is out: the step after decides
    g_players[3].next_life_at = 1;
    g_players[3].score = 25000;
    fall_wrap_extra_lives();
    EXPECT_EQ(g_players[3].lives, 0);
    fall_wrap_extra_lives();
    EXPECT_EQ(g_players[3].lives, 1);
    fall_wrap_extra_lives();
    EXPECT_EQ(g_players[3].lives, 1);
    EXPECT_EQ(g_players[3].next_life_at, 3);
}

TEST_F(BattleStep, Normalisation) {
    struct Case {
        uint8_t in_play;
        int32_t lives, score;
        int32_t want_lives, want_score;
    } cases[] = {
        {0, 5, 10, -1, 10}, {1, 0, -20, -1, 0}, {1, -3, 0, -1, 0},
        {1, 1, -1, 1, 0},   {1, 12, 7, 12, 7},
    };
    for (const Case& c : cases) {
        g_players[1].in_play = c.in_play;
        g_players[1].lives = c.lives;
        g_players[1].score = c.score;
        normalise_lives_and_scores();
        EXPECT_EQ(g_players[1].lives, c.want_lives) << c.lives;
        EXPECT_EQ(g_players[1].score, c.want_score);
    }
}

TEST_F(BattleStep, ClearDisplacements) {
    for (Player& p : g_players) p.dx = p.dy = 3;
    for (Weapon& w : g_weapons) w.dx = w.dy = 4;
    clear_displacements();
    for (const Player& p : g_players) EXPECT_EQ(p.dx + p.dy, 0);
    for (const Weapon& w : g_weapons) EXPECT_EQ(w.dx + w.dy, 0);
}

}  // namespace

// Whole steps: what one call of step_battle leaves shows the order of its sub-steps,
// which the tests of single sub-steps above cannot see.
class BattleStepOrder : public BattleStep {
   protected:
    void SetUp() override {
        BattleStep::SetUp();
        g_stage = 0;
        g_battle_type = BATTLE_NORMAL;
        g_time_limit = -1;
        g_scene = SCENE_BATTLE;
        for (Item& it : g_items) {
            it.hidden = 1;
            it.appear_frame = 1000000;  // nothing floats up during these tests
        }
        battle_set_row(10, TILE_BLOCK);  // a floor at pixels 320-351: standing y is 305
        // Four players far apart, so that nobody steals and no knock-out pauses a step.
        for (int p = 0; p < PLAYER_COUNT; ++p) place_player(p, 100 + 150 * p, 305);
    }

    // An enemy that is (or, with active 0, enters this step and is) at player p's centre.
    static void enemy_on_player(int i, int p, uint8_t active) {
        g_enemies[i] = Enemy{};
        place_enemy(i, g_players[p].x, g_players[p].y);
        g_enemies[i].active = active;
        g_enemies[i].spawn_frame = active ? 0 : g_frame;
    }
};

TEST_F(BattleStepOrder, WhatOneStepLeaves) {
    g_frame = 40;
    // Player 1: his last life is taken by an enemy that enters in this very step, and his
    // score earns it back before the normalisation looks at it.
    place_player(0, 100, 305, 1);
    g_players[0].score = 10000;
    enemy_on_player(0, 0, 0);
    // Player 2: his last life goes to an enemy; the ownership pass of the same step takes
    // his carried weapon out of use.
    place_player(1, 250, 305, 1);
    enemy_on_player(1, 1, 1);
    give_weapon(1, 5, WEAPON_BOMB);
    // Player 3 runs right carrying a weapon: it is where he is after his move.
    g_players[2].vx = 3.0;
    give_weapon(2, 6, WEAPON_LANCE);
    // Player 4 falls below the screen in this step and drops his weapon where he fell to.
    place_player(3, 550, 505);
    g_players[3].vy = 5.0;
    give_weapon(3, 7, WEAPON_ROCKET);
    // A weapon lying at the respawn point: he reaches it only from the next step on.
    g_weapons[8] = Weapon{};
    g_weapons[8].exists = 1;
    g_weapons[8].owner = WEAPON_OWNER_FREE;
    g_weapons[8].kind = WEAPON_ARC_SHOT;
    g_weapons[8].x = 320;
    g_weapons[8].y = g_respawn_y;

    step_battle();

    EXPECT_EQ(g_frame, 41);
    EXPECT_EQ(g_scene, SCENE_BATTLE);
    const Player& p1 = g_players[0];
    EXPECT_EQ(p1.lives, 1);
    EXPECT_EQ(p1.next_life_at, 2);
    EXPECT_EQ(p1.invincible, 1);
    EXPECT_EQ(p1.invincible_until, 40 + 180);  // the number of the running step

    EXPECT_EQ(g_players[1].lives, -1);
    EXPECT_EQ(g_weapons[5].exists, 0);

    const Player& p3 = g_players[2];
    EXPECT_EQ(p3.x, 402);           // 2.96 after friction, whole pixels only
    EXPECT_DOUBLE_EQ(p3.dx, 2.96);  // this step's displacement stays in the record
    EXPECT_EQ(g_weapons[6].x, 402);
    EXPECT_EQ(g_weapons[6].y, 305);

    const Player& p4 = g_players[3];
    EXPECT_EQ(p4.lives, 2);
    EXPECT_EQ(p4.x, 320);
    EXPECT_EQ(p4.y, g_respawn_y);
    EXPECT_EQ(g_weapons[7].owner, WEAPON_OWNER_FREE);
    EXPECT_EQ(g_weapons[7].x, 550);
    EXPECT_EQ(g_weapons[7].y, 510);  // 505 + 5.17: after this step's move, not before it
    EXPECT_EQ(p4.held_weapon, NO_WEAPON);
    EXPECT_EQ(g_weapons[8].owner, WEAPON_OWNER_FREE);
}

TEST_F(BattleStepOrder, InvincibilityCountsWholeSteps) {
    place_player(0, 100, 305, 5);
    int hurt_steps[3] = {0, 0, 0};
    int hurts = 0;
    for (g_frame = 10; g_frame < 400 && hurts < 3;) {
        enemy_on_player(0, 0, 1);  // back on him before every step, whatever it did
        const int32_t step = g_frame;
        const int32_t before = g_players[0].lives;
        step_battle();
        ASSERT_EQ(g_frame, step + 1);
        if (g_players[0].lives < before) hurt_steps[hurts++] = step;
    }
    EXPECT_EQ(hurt_steps[0], 10);
    EXPECT_EQ(hurt_steps[1], 191);  // protected up to and including step 190
    EXPECT_EQ(hurt_steps[2], 372);
    EXPECT_EQ(g_players[0].lives, 2);
}

TEST_F(BattleStepOrder, ReversedJumpGoesDownTheScreen) {
    set_reversed(true);
    g_particles[0].param = 10;  // turns every 360 steps: not in step 1
    place_player(0, 100, 200);  // in the open, on the ground by his own flag
    press_action(0);
    step_battle();
    EXPECT_NEAR(g_players[0].vy, 6.83, 1e-12);
    EXPECT_EQ(g_players[0].y, 206);
    EXPECT_EQ(g_particles[0].dir, -1);
}
