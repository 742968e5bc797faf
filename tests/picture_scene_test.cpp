// The battle picture's scene layers: background and tiles (and stage 7's darkening of
// just those two), enemy spawn glows, explosions, the upside-down picture of stage 3's
// turned gravity, the petals, snow and rain, and the drawing state left behind.
#include <cmath>

#include "tests/picture_fixture.h"

namespace picture {
namespace {

const uint32_t TOP = rgb(255, 0, 0);
const uint32_t BOTTOM = rgb(0, 0, 255);

uint32_t scaled(uint32_t c, int level) {
    auto ch = [&](int shift) { return ((c >> shift) & 255) * uint32_t(level) / 255; };
    return (ch(16) << 16) | (ch(8) << 8) | ch(0);
}

struct GlowCase {
    int32_t steps_before;  // Enemy.spawn_frame - g_frame
    bool drawn;
    bool turned;
    int half_size;  // half the drawn side: 2 x |scale| for a 4 x 4 image
};

TEST_F(PictureTest, SpawnGlowShrinksThenReturnsTurned) {
    g_spawn_glow_image = two_tone_image(4, 4, TOP, BOTTOM);
    const GlowCase cases[] = {
        {60, false, false, 0}, {59, true, false, 118}, {30, true, false, 58},
        {8, true, false, 4},   {7, false, false, 0},   {6, true, true, 6},
        {1, true, true, 116},  {0, false, false, 0},   {-3, false, false, 0},
    };
    Enemy& e = g_enemies[4];
    e.x = 320;
    e.y = 240;
    e.active = 0;
    e.dead = 1;  // killed before its entry: the glow still shows
    for (const GlowCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps_before << " steps before entry");
        e.spawn_frame = g_frame + c.steps_before;
        draw();
        if (!c.drawn) {
            EXPECT_EQ(lit_count(), 0);
            continue;
        }
        int inner = c.half_size - 2;
        EXPECT_EQ(hex(at(320, 240 - inner)), hex(c.turned ? BOTTOM : TOP));
        EXPECT_EQ(hex(at(320, 240 + inner - 1)), hex(c.turned ? TOP : BOTTOM));
        if (240 - c.half_size - 2 >= 0) {
            EXPECT_EQ(hex(at(320, 240 - c.half_size - 2)), hex(PICTURE_BLACK));
        }
    }
}

TEST_F(PictureTest, ExplosionsShowForFifteenStepsWhereTheyHappened) {
    const uint32_t boom = rgb(255, 200, 0);
    g_explosion_image = solid_image(2, 2, boom);  // 24 x 24 at twelve times
    struct Case {
        int32_t age;
        bool shown;
    };
    const Case cases[] = {{0, true}, {14, true}, {15, false}, {100, false}, {-5, true}};
    Weapon& w = g_weapons[7];
    w.x = 100;
    w.y = 120;
    w.exists = 0;  // the slot is free again; the explosion still shows
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "age " << c.age);
        w.boom_frame = g_frame - c.age;
        draw();
        EXPECT_EQ(hex(at(100, 120)), hex(c.shown ? boom : PICTURE_BLACK));
        EXPECT_EQ(hex(at(100 - 11, 120 + 10)), hex(c.shown ? boom : PICTURE_BLACK));
        EXPECT_EQ(hex(at(100 - 14, 120)), hex(PICTURE_BLACK));
        EXPECT_EQ(hex(at(100, 120 + 14)), hex(PICTURE_BLACK));
    }
}

// Every image two-toned, so a picture drawn upside down shows red below and blue above.
class PictureGravity : public PictureTest {
   protected:
    void SetUp() override {
        PictureTest::SetUp();
        int upright = two_tone_image(8, 8, TOP, BOTTOM);
        for (int f = 0; f < 8; ++f) g_character_frames[0][f] = upright;
        // Frames 0-3 face left: a green top tells them from the right-facing ones.
        int left = two_tone_image(8, 8, rgb(0, 255, 0), BOTTOM);
        for (int f = 0; f < 4; ++f) g_character_frames[0][f] = left;
        g_tag_images[0] = two_tone_image(8, 8, TOP, BOTTOM);
        g_enemy_images[1] = upright;
        g_item_images[2] = upright;
        for (int k = 0; k < WEAPON_KIND_COUNT; ++k) g_weapon_images[k] = upright;
        g_background_images[3] = two_tone_image(640, 480, rgb(255, 255, 0), rgb(0, 255, 255));
        g_stage = 3;
        g_frame = 0;  // no spin
        Player& p = g_players[0];
        p.in_play = 1;
        p.lives = 2;
        p.x = 320;
        p.y = 240;
        p.facing = 1;
        p.held_weapon = NO_WEAPON;
        add_enemy(0, 100, 400);
        add_item(0, 200, 400);
        add_weapon(0, WEAPON_DROP_SHOT, WEAPON_OWNER_FREE, 0, 60, 120);
        add_weapon(1, WEAPON_HOMING, WEAPON_OWNER_FREE, 0, 120, 120);
        add_weapon(2, WEAPON_ROCKET, 1, 1, 180, 120);
        add_weapon(3, WEAPON_HOMING, 1, 1, 240, 120);
        add_weapon(4, WEAPON_LANCE, WEAPON_OWNER_FREE, 0, 300, 120);
    }
    static void add_enemy(int i, int x, int y) {
        g_enemies[i].active = 1;
        g_enemies[i].kind = 1;
        g_enemies[i].x = x;
        g_enemies[i].y = y;
    }
    static void add_item(int i, int x, int y) {
        g_items[i].kind = 2;
        g_items[i].x = x;
        g_items[i].y = y;
    }
    static void add_weapon(int i, int kind, int owner, int fired, int x, int y) {
        Weapon& w = g_weapons[i];
        w.exists = 1;
        w.kind = kind;
        w.owner = owner;
        w.fired = static_cast<uint8_t>(fired);
        w.x = x;
        w.y = y;
    }
    // The colour two pixels above and below (x, y).
    void expect_upright(int x, int y, bool upright, const char* what) {
        SCOPED_TRACE(what);
        uint32_t top = upright ? TOP : BOTTOM;
        uint32_t bottom = upright ? BOTTOM : TOP;
        EXPECT_EQ(hex(at(x, y - 2)), hex(top));
        EXPECT_EQ(hex(at(x, y + 2)), hex(bottom));
    }
};

TEST_F(PictureGravity, TurnedGravityDrawsUpsideDownWithTagsBelow) {
    for (int32_t sign : {1, -1}) {
        SCOPED_TRACE(testing::Message() << "gravity sign " << sign);
        g_particles[0].dir = sign;
        bool upright = sign == 1;
        draw();
        // Never turned: the background (yellow above, cyan below).
        EXPECT_TRUE(near(at(320, 100), scaled(rgb(255, 255, 0), 90))) << hex(at(320, 100));
        EXPECT_TRUE(near(at(320, 380), scaled(rgb(0, 255, 255), 90))) << hex(at(320, 380));
        expect_upright(100, 400, upright, "enemy");
        expect_upright(200, 400, upright, "item");
        expect_upright(60, 120, upright, "lying drop shot");
        expect_upright(120, 120, true, "lying homing weapon");
        expect_upright(180, 120, upright, "flying rocket");
        expect_upright(240, 120, true, "flying homing weapon");
        expect_upright(300, 120, upright, "lying lance");
        // The tag sits 21 pixels above, or below while turned.
        expect_upright(320, upright ? 219 : 261, upright, "tag");
        uint32_t other = at(320, upright ? 261 : 219);
        EXPECT_NE(hex(other), hex(TOP));
        EXPECT_NE(hex(other), hex(BOTTOM));
        // The player faces right either way: the right-facing frame upright, the
        // left-facing frame turned over (its green top then lies below).
        EXPECT_EQ(hex(at(320, 240 - 3)), hex(upright ? TOP : BOTTOM));
        EXPECT_EQ(hex(at(320, 240 + 3)), hex(upright ? BOTTOM : rgb(0, 255, 0)));
    }
}

TEST_F(PictureGravity, OnlyStageThreeTurns) {
    g_stage = 2;  // the same gravity sign means nothing here
    g_particles[0].dir = -1;
    g_background_images[2] = g_background_images[3];
    for (StageParticle& s : g_particles) s.waiting = 1;
    draw();
    expect_upright(100, 400, true, "enemy");
    expect_upright(320, 219, true, "tag");
}

struct LightCase {
    int32_t stage;
    int32_t light;  // particle 0's x
    int bg_level;   // tint of background and tiles
};

TEST_F(PictureTest, StageSevenDarkensBackgroundAndTilesOnly) {
    const uint32_t bg = rgb(200, 100, 50);
    const uint32_t block = rgb(60, 200, 120);
    const uint32_t sprite = rgb(250, 10, 250);
    for (int s = 0; s < STAGE_COUNT; ++s) {
        g_background_images[s] = solid_image(640, 480, bg);
        g_tile_images[s] = solid_image(32, 32, block);
    }
    g_enemy_images[0] = solid_image(16, 16, sprite);
    g_tile_map[5][3] = TILE_BLOCK;  // centre (80, 176)
    g_enemies[0].active = 1;
    g_enemies[0].x = 400;
    g_enemies[0].y = 300;
    const LightCase cases[] = {{7, 0, 0}, {7, 128, 128}, {7, 255, 255}, {0, 0, 90}, {6, 17, 90}};
    for (const LightCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage << " light " << c.light);
        g_stage = c.stage;
        g_particles[0].x = c.light;
        draw();
        EXPECT_TRUE(near(at(320, 100), scaled(bg, c.bg_level))) << hex(at(320, 100));
        uint32_t tile_want = c.stage == 7 ? scaled(block, c.bg_level) : block;
        EXPECT_TRUE(near(at(80, 176), tile_want)) << hex(at(80, 176));
        EXPECT_EQ(hex(at(400, 300)), hex(sprite));
    }
}

TEST_F(PictureTest, TileMapCells) {
    const uint32_t block = rgb(10, 200, 30);
    const uint32_t pad = rgb(200, 30, 10);
    const uint32_t frame = rgb(30, 10, 200);
    g_tile_images[0] = solid_image(32, 32, block);
    g_jump_pad_image = solid_image(32, 32, pad);
    g_area_frame_image = solid_image(4, 4, frame);
    g_tile_images[1] = solid_image(32, 32, rgb(99, 99, 99));  // another stage's block
    g_tile_map[0][1] = TILE_BLOCK;                            // top-left cell, centre (16, 16)
    g_tile_map[14][20] = TILE_JUMP_PAD;    // bottom-right cell, centre (624, 464)
    g_tile_map[3][5] = TILE_BONUS_AREA;    // centre (144, 112)
    g_tile_map[4][5] = TILE_PENALTY_AREA;  // centre (144, 144)
    g_tile_map[6][6] = TILE_WEAPON_SPAWN;  // centre (176, 208)
    g_tile_map[6][7] = 9;                  // centre (208, 208)
    g_tile_map[6][8] = -3;                 // centre (240, 208)
    g_tile_map[8][0] = TILE_BLOCK;         // wrap columns are never drawn
    g_tile_map[8][21] = TILE_BLOCK;
    draw();
    EXPECT_EQ(hex(at(16, 16)), hex(block));
    EXPECT_EQ(hex(at(0, 0)), hex(block));
    EXPECT_EQ(hex(at(31, 31)), hex(block));
    EXPECT_EQ(hex(at(32, 16)), hex(PICTURE_BLACK));
    EXPECT_EQ(hex(at(624, 464)), hex(pad));
    // Area boxes at 200/255 over the (here black) background, each frame over its box.
    EXPECT_TRUE(near(at(130, 98), rgb(200, 200, 200))) << hex(at(130, 98));
    EXPECT_TRUE(near(at(159, 127), rgb(200, 200, 200))) << hex(at(159, 127));
    EXPECT_EQ(hex(at(144, 112)), hex(frame));
    EXPECT_TRUE(near(at(130, 130), rgb(78, 78, 78))) << hex(at(130, 130));
    EXPECT_EQ(hex(at(144, 144)), hex(frame));
    EXPECT_EQ(hex(at(127, 112)), hex(PICTURE_BLACK));
    EXPECT_EQ(hex(at(160, 112)), hex(PICTURE_BLACK));
    // Spawn cells, unknown values and the wrap columns draw nothing.
    EXPECT_EQ(lit_count(), 32 * 32 * 4);
    // A stage outside the tables draws no blocks, but still the other cells.
    g_stage = 9;
    draw();
    EXPECT_EQ(hex(at(16, 16)), hex(PICTURE_BLACK));
    EXPECT_EQ(hex(at(624, 464)), hex(pad));
}

// Over a grey background (35 after the background's tint), so added light shows as added.
class PictureEffects : public PictureTest {
   protected:
    static constexpr int BASE = 100 * 90 / 255;
    void SetUp() override {
        PictureTest::SetUp();
        int grey = solid_image(640, 480, rgb(100, 100, 100));
        for (int& h : g_background_images) h = grey;
        for (StageParticle& s : g_particles) {
            s.waiting = 1;
            s.x = 320;
            s.y = 240;
        }
    }
};

TEST_F(PictureEffects, PetalsAreQuadsAddedAtOneHundredFifty) {
    g_stage = 2;
    g_effect_images[2] = two_tone_image(4, 4, rgb(200, 0, 0), rgb(0, 0, 200));
    StageParticle& s = g_particles[9];
    s.waiting = 0;
    s.x = 200;
    s.y = 200;
    // Corners listed bottom row first: the image's top lands below.
    const float corners[4][3] = {{-16, 16, 5}, {16, 16, 5}, {16, -16, 5}, {-16, -16, 5}};
    std::memcpy(s.corners, corners, sizeof corners);
    draw();
    const int added = BASE + 200 * 150 / 255;
    EXPECT_TRUE(near(at(200, 210), rgb(added, BASE, BASE))) << hex(at(200, 210));
    EXPECT_TRUE(near(at(200, 190), rgb(BASE, BASE, added))) << hex(at(200, 190));
    EXPECT_TRUE(near(at(200, 219), rgb(BASE, BASE, BASE))) << hex(at(200, 219));
    EXPECT_TRUE(near(at(178, 200), rgb(BASE, BASE, BASE))) << hex(at(178, 200));
    EXPECT_TRUE(near(at(320, 240), rgb(BASE, BASE, BASE)));  // the waiting ones
    // The same petal on another stage is not drawn.
    g_stage = 6;
    draw();
    EXPECT_TRUE(near(at(200, 210), rgb(BASE, BASE, BASE))) << hex(at(200, 210));
}

// A peer decides the petals' corners: one that lies farther out than any petal of the
// game turns is not drawn at all (a screen of them would take seconds a frame), while a
// petal at the edge of that reach still is.
TEST_F(PictureEffects, PetalsReachingFarOutAreNotDrawn) {
    g_stage = 2;
    g_effect_images[2] = solid_image(4, 4, rgb(200, 0, 0));
    const int added = BASE + 200 * 150 / 255;
    struct Case {
        float reach;  // every corner this far out on both axes
        bool drawn;
    };
    const Case cases[] = {{16, true},    {23, true},    {32, true},        {32.5f, false},
                          {3000, false}, {2e9f, false}, {INFINITY, false}, {NAN, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reach);
        StageParticle& s = g_particles[9];
        s.waiting = 0;
        s.x = 320;
        s.y = 240;
        const float corners[4][3] = {{-c.reach, -c.reach, 0},
                                     {c.reach, -c.reach, 0},
                                     {c.reach, c.reach, 0},
                                     {-c.reach, c.reach, 0}};
        std::memcpy(s.corners, corners, sizeof corners);
        draw();
        EXPECT_TRUE(near(at(320, 240), c.drawn ? rgb(added, BASE, BASE) : rgb(BASE, BASE, BASE)))
            << hex(at(320, 240));
    }
}

TEST_F(PictureEffects, SnowIsAddedAtOneHundredFifty) {
    g_stage = 4;
    g_effect_images[4] = solid_image(10, 10, rgb(200, 200, 200));  // 14 x 14 at 1.4 times
    g_particles[0].waiting = 0;
    g_particles[0].x = 50;
    g_particles[0].y = 60;
    g_particles[149].waiting = 0;
    g_particles[149].x = 500;
    g_particles[149].y = 400;
    draw();
    const int added = BASE + 117;
    const uint32_t flake = rgb(added, added, added);
    const uint32_t base = rgb(BASE, BASE, BASE);
    EXPECT_TRUE(near(at(50, 60), flake)) << hex(at(50, 60));
    EXPECT_TRUE(near(at(55, 55), flake)) << hex(at(55, 55));
    EXPECT_TRUE(near(at(50 + 9, 60), base)) << hex(at(59, 60));
    EXPECT_TRUE(near(at(500, 400), flake)) << hex(at(500, 400));
    EXPECT_TRUE(near(at(320, 240), base)) << hex(at(320, 240));
}

TEST_F(PictureEffects, RainIsAOnePixelStreakEndingAtTheDrop) {
    g_stage = 5;
    g_white_image = solid_image(2, 2, rgb(255, 255, 255));
    StageParticle& s = g_particles[3];
    s.waiting = 0;
    s.x = 100;
    s.y = 300;
    draw();
    // White at 100/255 over the grey: 100 + 35 x 155 / 255.
    const int mixed = 100 + BASE * 155 / 255;
    const uint32_t streak = rgb(mixed, mixed, mixed);
    const uint32_t base = rgb(BASE, BASE, BASE);
    int streak_pixels = 0;
    for (int y = 0; y < GFX_SCREEN_H; ++y) {
        for (int x = 0; x < GFX_SCREEN_W; ++x) {
            bool in = x == 100 && y >= 250 && y < 300;
            if (in) {
                EXPECT_TRUE(near(at(x, y), streak)) << x << ", " << y << ": " << hex(at(x, y));
            }
            streak_pixels += !near(at(x, y), base);
        }
    }
    EXPECT_EQ(streak_pixels, 50);
}

// A busy picture on every stage: drawn twice it is the same, and afterwards the kit
// draws in blend none at full tint again.
TEST_F(PictureTest, SamePictureTwiceAndDrawingStateRestored) {
    const uint32_t probe = rgb(90, 180, 45);
    int any = solid_image(8, 8, rgb(120, 60, 240));
    for (int s = 0; s < STAGE_COUNT; ++s) {
        g_background_images[s] = solid_image(64, 48, rgb(200, 150, 100));
        g_tile_images[s] = any;
        g_effect_images[s] = any;
    }
    for (int k = 0; k < 8; ++k) g_weapon_images[k] = any;
    for (int& h : g_enemy_images) h = any;
    for (int& h : g_item_images) h = any;
    for (int& h : g_tag_images) h = any;
    for (auto& sheet : g_character_frames) {
        for (int& h : sheet) h = any;
    }
    g_item_bubble_image = g_spawn_glow_image = g_explosion_image = g_arrow_image = any;
    g_jump_pad_image = g_area_frame_image = g_white_image = any;
    g_time_limit = 3600;
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        g_players[p].in_play = 1;
        g_players[p].lives = 4;
        g_players[p].x = 100 + 150 * p;
        g_players[p].y = 200;
        g_players[p].score = 3000;
        g_players[p].held_weapon = p;
    }
    for (int i = 0; i < WEAPON_SLOT_COUNT; ++i) {
        g_weapons[i] = Weapon{};
        g_weapons[i].exists = 1;
        g_weapons[i].kind = i % 6;
        g_weapons[i].owner = i % 2 ? WEAPON_OWNER_FREE : 1;
        g_weapons[i].fired = 1;
        g_weapons[i].x = 30 * i;
        g_weapons[i].y = 300;
        g_weapons[i].boom_frame = i == 3 ? g_frame : -100;
    }
    for (int i = 0; i < 5; ++i) {
        g_items[i].kind = i % 3;
        g_items[i].x = 100 * i;
        g_items[i].y = 400;
        g_enemies[i].active = 1;
        g_enemies[i].x = 100 * i + 50;
        g_enemies[i].y = 100;
    }
    for (int i = 0; i < PARTICLE_COUNT; ++i) {
        g_particles[i].waiting = 0;
        g_particles[i].x = (i * 37) % 640;
        g_particles[i].y = (i * 53) % 480;
    }
    g_tile_map[2][2] = TILE_BONUS_AREA;
    std::vector<uint32_t> first(pixels_.size());
    for (int s = 0; s < STAGE_COUNT; ++s) {
        SCOPED_TRACE(testing::Message() << "stage " << s);
        g_stage = s;
        g_particles[0].dir = -1;
        g_particles[0].x = 40;
        g_frame = 613;
        draw();
        first = pixels_;
        draw();
        EXPECT_TRUE(first == pixels_);
        gfx_draw_rect(600, 440, 610, 450, gfx_make_color(90, 180, 45), 1);
        read();
        EXPECT_EQ(hex(at(605, 445)), hex(probe));
    }
}

}  // namespace
}  // namespace picture
