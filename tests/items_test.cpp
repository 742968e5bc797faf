// The item step: appearance, the five pick-up passes, the items' effects and the
// volley, motion and leaving the screen, and re-arming with its draws.
#include <gtest/gtest.h>

#include "arms_fixture.h"
#include "battle/battle_steps.h"
#include "battle/items.h"
#include "shell/random.h"

namespace {

// Every test starts from a reset battle at frame 101 with the random state 777 and all item slots
// parked alike, so only the slots a test places or times can meet a player, rise, sway or appear.
class Items : public ::testing::Test {
   protected:
    void SetUp() override {
        arms_reset_battle();
        g_frame = 101;  // odd: items do not rise
        // The re-arm tests count draws from 777 and replay them from 777, so the seed here and the
        // seed they use must match.
        game_set_rand_state(777);
        for (Item& it : g_items) {
            // -1 matches no frame a test runs, so no slot appears during a step unless the test
            // sets its appear_frame.
            it.appear_frame = -1;
            it.x = 600;
            it.y = 100;
            it.rise = 1;
            // With no sway amplitude an item's x stays put, which the in-screen motion cases rely
            // on when they expect x unchanged.
            it.sway_amp = 0;
        }
    }

    // Only hidden, kind and place are set; rise, sway and appear_frame keep the fixture's values,
    // and the reference lets a test adjust them further.
    static Item& shown(int slot, int kind, int x, int y) {
        Item& it = g_items[slot];
        it.hidden = 0;
        it.kind = kind;
        it.x = x;
        it.y = y;
        return it;
    }
};

TEST_F(Items, BodyOverTwoItemsTakesBothInOneStep) {
    Player& p = g_players[1];  // at (200, 400)
    // Both items sit 14 off the player on each axis, inside the pick-up box that PointTestBox
    // measures, so one step takes both.
    shown(1, ITEM_EXTRA_LIFE, 186, 414);
    shown(3, ITEM_EXTRA_LIFE, 214, 386);
    step_items();
    // Lives start at 3, and each of the two extra lives adds one.
    EXPECT_EQ(p.lives, 5);
    EXPECT_EQ(g_items[1].hidden, 1);
    EXPECT_EQ(g_items[3].hidden, 1);
    EXPECT_EQ(g_items[1].x, 186);  // a taken item stays where it was taken
}

TEST_F(Items, AnItemShownFromThisStepIsTakenInItsOwnPass) {
    Item& it = g_items[3];
    it.kind = ITEM_EXTRA_LIFE;
    // appear_frame equals the fixture's frame 101, so the item is shown in this step and is
    // already counted by that step's pick-up passes.
    it.appear_frame = 101;
    it.x = g_players[2].x;
    it.y = g_players[2].y;
    step_items();
    EXPECT_EQ(it.hidden, 1);
    EXPECT_EQ(g_players[2].lives, 4);
}

// The item at 305 is within reach of both players, yet only player 1 gains a life; player 2 keeps
// the starting 3.
TEST_F(Items, LowerPlayerTakesAnItemBothTouch) {
    g_players[1].x = 300;
    g_players[2].x = 310;
    shown(0, ITEM_EXTRA_LIFE, 305, 400);
    step_items();
    EXPECT_EQ(g_players[1].lives, 4);
    EXPECT_EQ(g_players[2].lives, 3);
}

TEST_F(Items, OneItemUnderTwoCornersIsTakenOnce) {
    shown(0, ITEM_EXTRA_LIFE, 200, 414);  // under both of player 1's feet
    step_items();
    // One life, not two: once the item is taken, the second foot finds it hidden.
    EXPECT_EQ(g_players[1].lives, 4);
}

TEST_F(Items, EffectsAndWhoMayTakeThem) {
    struct Case {
        const char* name;
        int kind;
        int lives;
        uint8_t in_play;
        int lives_after;
        uint8_t invincible_after;
    };
    // Lives go past 10 to 11, and invincibility leaves lives alone; a player with no lives or not
    // in play takes nothing.
    const Case cases[] = {{"extra life beyond 10", ITEM_EXTRA_LIFE, 10, 1, 11, 0},
                          {"invincibility", ITEM_INVINCIBLE, 2, 1, 2, 1},
                          {"no lives", ITEM_EXTRA_LIFE, 0, 1, 0, 0},
                          {"not joined", ITEM_INVINCIBLE, 2, 0, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop runs in one fixture, so each case resets the state the previous case changed.
        SetUp();
        Player& p = g_players[0];
        p.lives = c.lives;
        p.in_play = c.in_play;
        shown(2, c.kind, p.x, p.y);
        step_items();
        EXPECT_EQ(p.lives, c.lives_after);
        EXPECT_EQ(p.invincible, c.invincible_after);
        if (c.invincible_after) {
            // Invincibility runs for 540 frames from the frame it is taken: 101 + 540.
            EXPECT_EQ(p.invincible_until, 101 + 540);
        }
        // The item is hidden exactly when its effect landed, so the two refused cases also check
        // that the item stays shown.
        EXPECT_EQ(g_items[2].hidden, c.lives_after != c.lives || c.invincible_after ? 1 : 0);
    }
}

// The volley fills the lowest free slots, one kind each, from the player's centre with
// the throw speeds; kinds that find no slot are skipped.
TEST_F(Items, VolleyWithTwoFreeSlotsFiresDropShotAndArcShot) {
    // Only slots 4 and 11 are free, so the first two kinds of the volley fill them and the rest
    // find no slot.
    for (int i = 0; i < WEAPON_SLOT_COUNT; ++i) g_weapons[i].exists = 1;
    g_weapons[4].exists = 0;
    g_weapons[11].exists = 0;
    // The angle already in the slot survives the volley (checked at b.angle), while velocities are
    // set afresh.
    g_weapons[11].angle = 0.75;
    Player& p = g_players[3];
    // Facing 0 gives the drop shot vx -10, and every volley weapon takes dir 0.
    p.facing = 0;
    p.held_weapon = WEAPON_LANCE;
    shown(0, ITEM_ALL_WEAPONS, p.x, p.y);
    step_items();
    const Weapon& a = g_weapons[4];
    const Weapon& b = g_weapons[11];
    EXPECT_EQ(a.kind, WEAPON_DROP_SHOT);
    EXPECT_EQ(a.vx, -10.0);
    EXPECT_EQ(a.vy, 0.0);
    EXPECT_EQ(b.kind, WEAPON_ARC_SHOT);
    EXPECT_EQ(b.vx, 0.0);
    EXPECT_EQ(b.vy, -7.0);
    EXPECT_EQ(b.angle, 0.75);
    for (const Weapon* w : {&a, &b}) {
        EXPECT_EQ(w->fired, 1);
        EXPECT_EQ(w->owner, 3);
        EXPECT_EQ(w->dir, 0);
        EXPECT_EQ(w->x, p.x);
        EXPECT_EQ(w->y, p.y);
        // The volley's weapons get a boom frame 50 frames before the current one.
        EXPECT_EQ(w->boom_frame, 101 - 50);
    }
    // The volley leaves the player's held weapon as it was.
    EXPECT_EQ(p.held_weapon, WEAPON_LANCE);
}

// Stage 3 with particle 0's dir -1 and param 8 turns gravity: the kind whose vy is -7 in the plain
// volley gets +7 here.
TEST_F(Items, VolleyUnderTurnedGravity) {
    g_stage = 3;
    g_particles[0].dir = -1;
    g_particles[0].param = 8;
    g_weapons[0].vx = 3;  // left over from an earlier weapon: the volley clears it
    g_weapons[3].vy = 5;
    Player& p = g_players[0];
    shown(0, ITEM_ALL_WEAPONS, p.x, p.y);
    step_items();
    // With every slot free, kind k lands in slot k; stale vx and vy in slots 0 and 3 come out as
    // the table's values.
    const double vx[] = {10, 0, 0, 0, 15, 0};
    const double vy[] = {0, 7, 3, 0, 0, 0};
    for (int k = 0; k < WEAPON_KIND_COUNT; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(g_weapons[k].kind, k);
        EXPECT_EQ(g_weapons[k].vx, vx[k]);
        EXPECT_EQ(g_weapons[k].vy, vy[k]);
    }
    // Only as many slots as there are kinds are used, so slot 6 stays free.
    EXPECT_EQ(g_weapons[6].exists, 0);
}

TEST_F(Items, SwayAtStep60) {
    g_frame = 60;
    Item& it = shown(0, ITEM_INVINCIBLE, 300, 200);
    it.sway_amp = 9;
    it.sway_phase = 15;
    it.rise = 2;
    step_items();
    // At frame 60 with amplitude 9 and phase 15 the sway is about -6.36; x moves by -6 to 294, and
    // the even frame lets y rise by 2 to 198.
    EXPECT_NEAR(it.sway, -6.36, 0.005);
    EXPECT_EQ(it.x, 294);
    EXPECT_EQ(it.y, 198);
}

TEST_F(Items, RisingLeavingAndWrapping) {
    struct Case {
        int stage;
        int sign;
        int frame;
        int x, y;
        int x_after, y_after;
        uint8_t hidden_after;
    };
    // At even frame 102 with rise 1, stage 0 moves up one and hides only past -128 (-128 to -129).
    // Stage 3 moves two, up with sign 1 and down with sign -1; it hides at 609 going down but not
    // at 698 going up. At odd frame 101 y stays and x wraps by 668: 655 goes to -13, -15 to 653,
    // 654 stays.
    const Case cases[] = {
        {0, 1, 102, 300, -126, 300, -127, 0}, {0, 1, 102, 300, -127, 300, -128, 0},
        {0, 1, 102, 300, -128, 300, -129, 1}, {3, 1, 102, 300, 100, 300, 98, 0},
        {3, -1, 102, 300, 100, 300, 102, 0},  {3, -1, 102, 300, 607, 300, 609, 1},
        {3, 1, 102, 300, 700, 300, 698, 0},   {0, 1, 101, 655, 100, -13, 100, 0},
        {0, 1, 101, -15, 100, 653, 100, 0},   {0, 1, 101, 654, 100, 654, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "stage " << c.stage << " sign " << c.sign << " at " << c.x << "," << c.y);
        SetUp();
        g_stage = c.stage;
        g_particles[0].dir = c.sign;
        g_particles[0].param = 8;
        g_frame = c.frame;
        Item& it = shown(0, ITEM_INVINCIBLE, c.x, c.y);
        step_items();
        EXPECT_EQ(it.x, c.x_after);
        EXPECT_EQ(it.y, c.y_after);
        EXPECT_EQ(it.hidden, c.hidden_after);
    }
}

TEST_F(Items, AppearancePlace) {
    for (int sign : {1, -1}) {
        SCOPED_TRACE(sign);
        SetUp();
        g_stage = 3;
        g_particles[0].dir = sign;
        g_particles[0].param = 8;
        Item& it = g_items[2];
        it.appear_frame = 101;
        it.y = 512;
        step_items();
        EXPECT_EQ(it.hidden, 0);
        // An item appearing under turned gravity with sign -1 is placed at y -32 instead of 512,
        // so it enters from the other edge.
        EXPECT_EQ(it.y, sign == -1 ? -32 : 512);
    }
}

// Each type's count of random draws per re-armed slot: 6 in the weapon types, 7 in the no-weapon
// types.
struct RearmCase {
    int battle_type;
    int draws_per_item;
};

class ItemsRearm : public Items, public ::testing::WithParamInterface<RearmCase> {};

// At multiples of 750 every hidden slot is re-armed, each with its draws in order;
// a shown slot is left alone and draws nothing.
TEST_P(ItemsRearm, HiddenSlotsDrawInOrder) {
    const RearmCase c = GetParam();
    g_battle_type = c.battle_type;
    // 1500 is a multiple of 750, so this step re-arms; slot 2 is shown, leaving four hidden slots
    // that draw 4 × draws_per_item in all.
    g_frame = 1500;
    shown(2, ITEM_EXTRA_LIFE, 600, 100);
    step_items();
    EXPECT_EQ(game_rand_state(), arms_state_after_draws(777, 4 * c.draws_per_item));
    // Reseeding replays the step's draws in the same order, slot by slot (0, 1, 3, 4).
    game_set_rand_state(777);
    for (int i : {0, 1, 3, 4}) {
        SCOPED_TRACE(i);
        const Item& it = g_items[i];
        // Kind draws 0 to 4, and 3 or 4 become 1, so only 0, 1 or 2 result; for example a draw of
        // 9 gives 9 % 5 = 4, so kind 1.
        int kind = game_rand() % 5;
        if (kind > 2) kind = 1;
        int appear = 1500 + game_rand() % 1500;
        // In the no-weapon types the first two draws are used up, kind becomes 1, and a third
        // draw, halved, sets the appearance within 750 frames.
        if (c.draws_per_item == 7) {
            kind = 1;
            appear = 1500 + (game_rand() % 1500) / 2;
        }
        EXPECT_EQ(it.kind, kind);
        EXPECT_EQ(it.appear_frame, appear);
        // Each expectation makes its draw as it runs, so these lines must stay in the step's
        // order: x, rise (1 or 2), sway_amp (4 to 9), sway_phase (0 to 59).
        EXPECT_EQ(it.x, game_rand() % 640);
        EXPECT_EQ(it.y, 512);
        EXPECT_EQ(it.sway, 0.0);
        EXPECT_EQ(it.rise, game_rand() % 2 + 1.0);
        EXPECT_EQ(it.sway_amp, game_rand() % 6 + 4);
        EXPECT_EQ(it.sway_phase, game_rand() % 60);
        EXPECT_EQ(it.hidden, 1);
    }
    EXPECT_EQ(g_items[2].x, 600);
}

INSTANTIATE_TEST_SUITE_P(ItemsTypes, ItemsRearm,
                         ::testing::Values(RearmCase{BATTLE_NORMAL, 6}, RearmCase{BATTLE_FAST, 6},
                                           RearmCase{BATTLE_NO_WEAPONS, 7},
                                           RearmCase{BATTLE_FAST_NO_WEAPONS, 7}));

TEST_F(Items, TakenAt1000IsRearmedAt1500AndNotBefore) {
    shown(0, ITEM_EXTRA_LIFE, g_players[0].x, g_players[0].y);
    // All other slots stay shown, so the single slot taken at frame 1000 is the only one re-armed.
    for (int i = 1; i < ITEM_SLOT_COUNT; ++i) shown(i, ITEM_EXTRA_LIFE, 600, 400);
    for (g_frame = 1000; g_frame < 1500; ++g_frame) {
        step_items();
        // No multiple of 750 lies in 1000 to 1499, so the state must stay 777 for every one of
        // these steps; ASSERT stops at the first frame that draws.
        ASSERT_EQ(game_rand_state(), 777u) << g_frame;
    }
    EXPECT_EQ(g_players[0].lives, 4);
    EXPECT_EQ(g_items[0].hidden, 1);
    // The loop leaves g_frame at 1500, where the one hidden slot draws its six.
    step_items();
    EXPECT_EQ(game_rand_state(), arms_state_after_draws(777, 6));
}

TEST_F(Items, PointTestBox) {
    struct Case {
        double px, py, dy;
        int result;
    };
    // Against an item at (300, 200) with dy 0, x hits from 285 to just under 315 and y hits from
    // 186 to 215; a dy of 20 lets 176 hit, and a dy of -2 lets 216 hit.
    const Case cases[] = {{285, 215, 0, ITEM_EXTRA_LIFE},  {314.9, 186, 0, ITEM_EXTRA_LIFE},
                          {315, 200, 0, ITEM_NONE_TAKEN},  {284.9, 200, 0, ITEM_NONE_TAKEN},
                          {300, 185, 0, ITEM_NONE_TAKEN},  {300, 176, 20, ITEM_EXTRA_LIFE},
                          {300, 216, -2, ITEM_EXTRA_LIFE}, {300, 216, 0, ITEM_NONE_TAKEN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py << " dy " << c.dy);
        SetUp();
        shown(1, ITEM_EXTRA_LIFE, 300, 200);
        EXPECT_EQ(point_hits_item(c.px, c.py, c.dy), c.result);
        // A hit also hides the item, so point_hits_item takes it as well as reporting its kind.
        EXPECT_EQ(g_items[1].hidden, c.result == ITEM_NONE_TAKEN ? 0 : 1);
    }
}

}  // namespace
