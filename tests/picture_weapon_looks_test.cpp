// How weapons and items look in the battle picture: each weapon kind at its own scale,
// lying and flying; the flying lance pointing down its way; the item in its bubble.
#include "tests/picture_fixture.h"

namespace picture {
namespace {

const uint32_t WEAPON = rgb(250, 120, 30);

struct ScaleCase {
    int kind;
    bool flying;
    double scale;
};

// The weapon image is 20 x 20, so its area on the screen is (20 x scale) squared.
TEST_F(PictureTest, EachWeaponKindAtItsScale) {
    const int image = solid_image(20, 20, WEAPON);
    for (int k = 0; k < WEAPON_KIND_COUNT; ++k) g_weapon_images[k] = image;
    g_frame = 0;  // no spin
    const ScaleCase cases[] = {
        {WEAPON_DROP_SHOT, false, 1.2}, {WEAPON_DROP_SHOT, true, 1.2},
        {WEAPON_ARC_SHOT, false, 1.0},  {WEAPON_ARC_SHOT, true, 1.0},
        {WEAPON_BOMB, false, 1.2},      {WEAPON_BOMB, true, 1.2},
        {WEAPON_ROCKET, false, 1.2},    {WEAPON_ROCKET, true, 1.2},
        {WEAPON_LANCE, false, 1.1},     {WEAPON_LANCE, true, 1.0},
        {WEAPON_HOMING, false, 1.2},    {WEAPON_HOMING, true, 1.2},
    };
    Weapon& w = g_weapons[5];
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << (c.flying ? " flying" : " lying"));
        w = Weapon{};
        w.exists = 1;
        w.kind = c.kind;
        w.owner = c.flying ? 2 : WEAPON_OWNER_FREE;
        w.fired = c.flying ? 1 : 0;
        w.dir = 1;
        w.x = 320;
        w.y = 240;
        w.boom_frame = -1000;
        draw();
        int area = 0;
        for (uint32_t p : pixels_) area += (p & 0xFFFFFFu) == WEAPON;
        const double side = 20 * c.scale;
        // A turned picture's edges round either way: 4% leaves 1.0, 1.1 and 1.2 apart.
        EXPECT_NEAR(area, side * side, side * side * 0.04);
    }
}

// A flying lance points down to the right when thrown rightward (dir 1) and up to the
// left otherwise: its image's right half (blue) leads, turned an eighth and three eighths
// of a turn. Whatever the gravity on stage 3, it is never turned over.
TEST_F(PictureTest, FlyingLancePointsDownItsWay) {
    const uint32_t tail = rgb(255, 0, 0);
    const uint32_t head = rgb(0, 0, 255);
    std::vector<uint32_t> px(24 * 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 24; ++x) px[size_t(y) * 24 + x] = 0xFF000000u | (x < 12 ? tail : head);
    }
    g_weapon_images[WEAPON_LANCE] = image(24, 4, px);
    Weapon& w = g_weapons[0];
    w.exists = 1;
    w.kind = WEAPON_LANCE;
    w.owner = 1;
    w.fired = 1;
    w.x = 320;
    w.y = 240;
    struct Case {
        int32_t dir;
        int32_t stage;
        int32_t gravity;
    };
    const Case cases[] = {{1, 0, 1}, {0, 0, 1}, {-1, 0, 1}, {1, 3, -1}, {0, 3, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dir " << c.dir << " stage " << c.stage);
        w.dir = c.dir;
        g_stage = c.stage;
        g_particles[0].dir = c.gravity;
        draw();
        const bool right = c.dir == 1;
        EXPECT_EQ(hex(at(326, 246)), hex(right ? head : tail));  // down to the right
        EXPECT_EQ(hex(at(314, 234)), hex(right ? tail : head));  // up to the left
        EXPECT_EQ(hex(at(326, 234)), hex(PICTURE_BLACK));        // the other diagonal
        EXPECT_EQ(hex(at(314, 246)), hex(PICTURE_BLACK));
        EXPECT_EQ(hex(at(328, 240)), hex(PICTURE_BLACK));  // not along the row
    }
}

// The bubble at 1.5 times in alpha 160 round the item drawn whole at its own size.
TEST_F(PictureTest, ItemSitsInAHalfClearBubble) {
    const uint32_t bubble = rgb(250, 250, 250);
    const uint32_t item = rgb(200, 20, 120);
    g_item_bubble_image = solid_image(20, 20, bubble);  // 30 x 30
    g_item_images[ITEM_ALL_WEAPONS] = solid_image(10, 10, item);
    Item& it = g_items[2];
    it.kind = ITEM_ALL_WEAPONS;
    it.x = 320;
    it.y = 240;
    draw();
    const uint32_t half_clear = rgb(250 * 160 / 255, 250 * 160 / 255, 250 * 160 / 255);
    EXPECT_EQ(hex(at(320, 240)), hex(item));
    EXPECT_EQ(hex(at(324, 244)), hex(item));
    EXPECT_TRUE(near(at(330, 240), half_clear)) << hex(at(330, 240));
    EXPECT_TRUE(near(at(306, 226), half_clear)) << hex(at(306, 226));
    EXPECT_EQ(hex(at(336, 240)), hex(PICTURE_BLACK));
    EXPECT_EQ(hex(at(320, 224)), hex(PICTURE_BLACK));
}

}  // namespace
}  // namespace picture
