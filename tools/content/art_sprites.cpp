// Sprites: the four characters with their portraits and tags, the weapons and their bubbles,
// the enemies, the items, the arrow, the enemy spawn glow and the explosion.
#include <algorithm>

#include "content.h"

namespace gf {

using namespace pal;

namespace {

enum class Hat { Spiky, Cap, Witch, Straw };

struct CharDef {
    const char* sheet;
    const char* portrait;
    Rgba skin, hair, main, dark, accent, legs;
    Hat hat;
};

const CharDef kChars[4] = {
    // ziz: red hair in spikes, red coat and a yellow scarf.
    {"画像/キャラ/ziz.png", "画像/ziz.png", skin, rust, red, dark_red, yellow, deep_brown,
     Hat::Spiky},
    // dav: a blue cap and blue overalls.
    {"画像/キャラ/dav.png", "画像/dav.png", skin, dark_brown, blue, navy_blue, white, navy_blue,
     Hat::Cap},
    // vez: a green witch hat and robe.
    {"画像/キャラ/vez.png", "画像/vez.png", hex(0xf3d0b5), plum, green, dark_green, magenta,
     dark_green, Hat::Witch},
    // the traveller: a wide straw hat and a brown cloak.
    {"画像/キャラ/旅人.png", "画像/旅人さん.png", skin, dark_brown, brown, dark_brown, orange,
     deep_brown, Hat::Straw},
};

const Rgba kPlayerColour[4] = {red, blue, green, amber};

// One walking frame, facing right, in a 20 x 32 cell.
Image character_frame(const CharDef& c, int frame) {
    Image img(20, 32);
    // Leg offsets per frame: contact, passing, contact (other leg), passing.
    static const int front[4] = {4, 1, -3, 0}, back[4] = {-3, 0, 4, 1}, bob[4] = {0, -1, 0, -1};
    static const bool lift_front[4] = {false, false, false, true},
                      lift_back[4] = {false, true, false, false};
    int by = bob[frame];
    // Back arm and back leg first (darker), then the body, then the front ones.
    // A leg runs from the hip to its foot, so the stride shows; a lifted foot is 1 higher.
    auto leg = [&](int dx, Rgba col, bool lifted) {
        double fx = 9 + dx, fy = lifted ? 28 : 29;
        img.poly({{8.5, 22.0 + by}, {11.5, 22.0 + by}, {fx + 3, fy}, {fx, fy}}, col);
        int shoe = int(fx) - (dx > 0 ? 0 : 1);
        img.rect(shoe, int(fy), 4, 2, c.hat == Hat::Cap ? red : deep_brown);
        img.rect(shoe + 1, int(fy), 3, 1, c.hat == Hat::Cap ? hex(0xff6070) : dark_brown);
    };
    leg(back[frame], shade(c.legs, 0.75), lift_back[frame]);
    // Arms swing against the legs.
    auto arm = [&](int dx, Rgba col) {
        int x = 9 + dx;
        img.rect(x, 17 + by, 2, 5, col);
        img.rect(x, 22 + by, 2, 2, c.skin);
    };
    arm(-front[frame] / 2 - 1, shade(c.main, 0.7));
    // Torso.
    if (c.hat == Hat::Straw) {
        // A cloak that widens downward.
        img.poly({{6.0, 16.0 + by}, {14.0, 16.0 + by}, {16.0, 25.0 + by}, {4.0, 25.0 + by}},
                 c.dark);
        img.rect(6, 16 + by, 8, 2, c.main);
    } else if (c.hat == Hat::Witch) {
        img.poly({{6.0, 16.0 + by}, {14.0, 16.0 + by}, {15.0, 26.0 + by}, {5.0, 26.0 + by}},
                 c.main);
        img.rect(5, 25 + by, 11, 1, c.dark);
        img.rect(9, 16 + by, 2, 10, c.accent);
    } else {
        img.rect(6, 16 + by, 8, 8, c.main);
        img.rect(6, 16 + by, 2, 8, c.dark);
        if (c.hat == Hat::Cap) {  // overalls: straps and a white shirt
            img.rect(8, 16 + by, 4, 3, c.accent);
            img.rect(8, 16 + by, 1, 3, c.main);
            img.rect(11, 16 + by, 1, 3, c.main);
            img.set(9, 20 + by, yellow);
        }
    }
    leg(front[frame], c.legs, lift_front[frame]);
    // Head.
    img.ellipse(10.5, 10.0 + by, 6.0, 6.0, c.skin);
    img.rect(13, 9 + by, 1, 2, ink);           // eye
    img.set(15, 12 + by, shade(c.skin, 0.8));  // cheek
    img.set(14, 13 + by, shade(c.skin, 0.7));
    switch (c.hat) {
        case Hat::Spiky:
            img.ellipse(9.0, 6.0 + by, 6.0, 3.5, c.hair);
            img.poly({{3.0, 9.0 + by}, {4.5, 2.0 + by}, {7.0, 5.0 + by}}, c.hair);
            img.poly({{6.0, 4.0 + by}, {9.0, 0.0 + by}, {11.0, 4.0 + by}}, c.hair);
            img.poly({{10.0, 4.0 + by}, {15.0, 1.0 + by}, {15.0, 6.0 + by}}, c.hair);
            img.rect(4, 7 + by, 3, 5, c.hair);
            img.set(10, 3 + by, orange);
            // Scarf with its end blowing back.
            img.rect(6, 15 + by, 9, 2, c.accent);
            img.poly({{6.0, 15.0 + by},
                      {1.0, 16.0 + by + (frame % 2)},
                      {2.0, 18.0 + by},
                      {7.0, 17.0 + by}},
                     c.accent);
            break;
        case Hat::Cap:
            img.ellipse(10.0, 6.5 + by, 6.5, 4.0, c.main);
            img.rect(4, 6 + by, 13, 2, c.main);
            img.rect(12, 7 + by, 6, 2, c.dark);  // brim forward
            img.set(9, 4 + by, white);
            img.rect(4, 8 + by, 2, 4, c.hair);
            break;
        case Hat::Witch:
            img.rect(4, 7 + by, 3, 7, c.hair);  // long hair at the back
            img.ellipse(7.0, 6.5 + by, 3.0, 2.0, c.hair);
            img.rect(2, 6 + by, 16, 2, c.dark);  // brim
            img.poly({{5.0, 6.0 + by}, {14.0, 6.0 + by}, {7.0, 0.0 + by}, {3.0, 1.0 + by}}, c.main);
            img.rect(5, 5 + by, 9, 1, c.accent);  // band
            break;
        case Hat::Straw:
            img.rect(4, 7 + by, 2, 4, c.hair);
            img.ellipse(10.0, 6.0 + by, 10.0, 1.6, hex(0xf3c46a));  // wide brim
            img.ellipse(10.0, 4.0 + by, 5.0, 3.5, hex(0xf3c46a));
            img.rect(5, 5 + by, 10, 1, c.accent);  // band
            img.rect(2, 6 + by, 16, 1, hex(0xc89a42));
            break;
    }
    arm(front[frame] / 2 + 1, c.main);
    if (c.hat == Hat::Straw)
        img.rect(10 + front[frame] / 2, 14 + by, 1, 12, brown);  // walking staff
    img.outline(ink);
    return img;
}

Image character_sheet(const CharDef& c) {
    Image sheet(160, 32);
    for (int f = 0; f < 4; ++f) {
        Image right = character_frame(c, f);
        sheet.blit(right.flipped_h(), f * 20, 0);  // frames 0-3 face left
        sheet.blit(right, (4 + f) * 20, 0);        // frames 4-7 face right
    }
    return sheet;
}

// The winner's portrait: 80 x 96 pixel art, doubled to 160 x 192.
Image portrait(const CharDef& c, int player) {
    Image img(80, 96);
    Rgba pc = kPlayerColour[player];
    img.ellipse(40, 48, 38, 46, shade(pc, 0.45));
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 80; ++x)
            if (img.get(x, y).a && dither(x, y, y / 140.0)) img.set(x, y, shade(pc, 0.6));
    // Shoulders and body.
    img.ellipse(40, 96, 30, 24, c.main);
    img.ellipse(28, 90, 10, 14, c.dark);
    if (c.hat == Hat::Cap) {
        img.rect(30, 74, 20, 22, c.accent);
        img.rect(28, 74, 4, 22, c.main);
        img.rect(48, 74, 4, 22, c.main);
        img.disc(30, 82, 2, yellow);
        img.disc(50, 82, 2, yellow);
    }
    if (c.hat == Hat::Spiky) img.rect(22, 68, 36, 7, c.accent);
    if (c.hat == Hat::Straw) img.rect(24, 72, 32, 4, c.accent);
    if (c.hat == Hat::Witch) img.rect(38, 74, 4, 22, c.accent);
    // Neck and head.
    img.rect(34, 60, 12, 12, shade(c.skin, 0.85));
    img.ellipse(40, 44, 20, 22, c.skin);
    // Eyes: tall, with a highlight.
    for (int side = 0; side < 2; ++side) {
        int x = side ? 46 : 30;
        img.rect(x, 42, 4, 7, ink);
        img.rect(x + 1, 43, 2, 2, white);
        img.rect(x, 48, 4, 1, c.hat == Hat::Witch ? magenta : navy_blue);
    }
    img.rect(37, 56, 6, 1, dark_red);  // smile
    img.set(36, 55, dark_red);
    img.set(43, 55, dark_red);
    img.rect(25, 51, 4, 2, with_alpha(pink, 160));  // blush
    img.rect(51, 51, 4, 2, with_alpha(pink, 160));
    switch (c.hat) {
        case Hat::Spiky:
            img.ellipse(40, 28, 22, 12, c.hair);
            for (int k = 0; k < 6; ++k) {
                double x = 18 + k * 9;
                img.poly({{x - 5, 30}, {x + (k - 2.5) * 2.0, 6.0 + (k % 2) * 5}, {x + 6, 28}},
                         c.hair);
            }
            img.rect(19, 28, 6, 18, c.hair);
            img.rect(55, 28, 6, 18, c.hair);
            img.poly({{26, 30}, {34, 38}, {40, 30}}, c.hair);
            img.line(30, 20, 38, 12, orange);
            break;
        case Hat::Cap:
            img.ellipse(40, 28, 23, 14, c.main);
            img.rect(17, 30, 46, 6, c.main);
            img.rect(30, 32, 36, 5, c.dark);
            img.disc(40, 22, 5, white);
            break;
        case Hat::Witch:
            img.rect(19, 34, 7, 30, c.hair);
            img.rect(54, 34, 7, 30, c.hair);
            img.ellipse(40, 32, 36, 5, c.dark);
            img.poly({{22, 30}, {58, 30}, {50, 6}, {62, 0}, {44, 2}}, c.main);
            img.rect(23, 26, 35, 4, c.accent);
            img.disc(47, 14, 2, yellow);
            break;
        case Hat::Straw:
            img.rect(20, 36, 5, 14, c.hair);
            img.rect(55, 36, 5, 14, c.hair);
            img.ellipse(40, 30, 40, 7, hex(0xf3c46a));
            img.ellipse(40, 22, 20, 12, hex(0xf3c46a));
            img.rect(20, 24, 40, 4, c.accent);
            for (int x = 4; x < 78; x += 5) img.set(x, 30, hex(0xc89a42));
            img.ellipse(40, 33, 36, 1.5, hex(0xc89a42));
            break;
    }
    img.outline(ink);
    Image big = img.scaled(2);
    return big;
}

Image tag(int player) {
    // Drawn centred 21 pixels above the player: the plate sits over the head, the rest of the
    // image is clear.
    Image img(24, 44);
    Rgba pc = kPlayerColour[player];
    img.rect(1, 1, 22, 14, pc);
    img.rect(1, 1, 22, 1, mix(pc, white, 0.5));
    img.rect(1, 14, 22, 1, shade(pc, 0.6));
    std::string s = std::to_string(player + 1) + "P";
    tiny_text(img, 12 - tiny_width(s, 2) / 2, 3, s, player == 3 ? ink : white, 2);
    img.poly({{8, 15}, {16, 15}, {12, 19}}, pc);
    img.outline(ink);
    return img;
}

// ---- weapons ----------------------------------------------------------------------------

Image drop_shot() {
    Image img(20, 20);
    img.disc(10, 10, 8, blue);
    img.disc(9, 9, 6, hex(0x3fb8f0));
    img.disc(8, 8, 3, cyan);
    img.rect(6, 5, 2, 2, white);
    img.ring(10, 10, 8, 1, navy_blue);
    img.outline(ink);
    return img;
}

Image arc_shot() {
    Image img(20, 20);
    // A four-pointed throwing star.
    img.poly({{10, 0}, {12, 8}, {20, 10}, {12, 12}, {10, 20}, {8, 12}, {0, 10}, {8, 8}}, yellow);
    img.poly({{10, 0}, {12, 8}, {10, 10}}, white);
    img.poly({{20, 10}, {12, 12}, {10, 10}}, amber);
    img.poly({{10, 20}, {8, 12}, {10, 10}}, orange);
    img.disc(10, 10, 2, ink);
    img.set(10, 10, slate);
    img.outline(ink);
    return img;
}

Image bomb() {
    Image img(20, 20);
    img.disc(9, 12, 7.5, night);
    img.disc(7, 10, 3, slate);
    img.rect(5, 8, 2, 2, light_grey);
    img.rect(11, 3, 4, 3, grey);
    img.line(14, 3, 16, 1, sand);
    img.outline(ink);
    // The spark on the fuse.
    img.set(17, 0, yellow);
    img.set(18, 1, amber);
    img.set(16, 0, orange);
    img.set(17, 1, white);
    return img;
}

Image rocket() {
    Image img(16, 24);
    img.poly({{8, 0}, {12, 6}, {12, 17}, {4, 17}, {4, 6}}, light_grey);
    img.poly({{8, 0}, {12, 6}, {4, 6}}, red);
    img.rect(9, 6, 3, 11, grey);
    img.disc(8, 10, 2, blue);
    img.set(7, 9, cyan);
    img.poly({{4, 13}, {1, 19}, {4, 17}}, red);
    img.poly({{12, 13}, {15, 19}, {12, 17}}, red);
    img.rect(6, 17, 4, 2, slate);
    img.outline(ink);
    img.poly({{6, 20}, {10, 20}, {8, 24}}, amber);
    img.set(8, 20, yellow);
    img.set(8, 21, white);
    return img;
}

Image lance() {
    // Diagonal, tip at the top right: the game turns it an eighth of a turn to fly level.
    Image img(40, 40);
    for (int i = 0; i < 3; ++i) img.line(3 + i, 36, 29 + i, 10, i == 1 ? tan : brown);
    img.line(3, 37, 30, 10, dark_brown);
    img.poly({{27, 8}, {38, 1}, {31, 12}}, light_grey);
    img.poly({{27, 8}, {38, 1}, {33, 6}}, white);
    img.rect(26, 11, 3, 3, amber);                            // collar
    img.poly({{26, 14}, {22, 21}, {25, 20}, {27, 15}}, red);  // tassel
    img.outline(ink);
    return img;
}

Image homing() {
    Image img(20, 20);
    // Three curved blades round an eye: spins as it flies.
    for (int k = 0; k < 3; ++k) {
        double a = k * 2 * kPi / 3;
        for (int s = 0; s < 8; ++s) {
            double t = s / 7.0;
            double r = 3 + t * 6, b = a + t * 1.3;
            img.disc(10 + r * std::cos(b), 10 + r * std::sin(b), 2.4 - t * 1.2,
                     s < 4 ? magenta : pink);
        }
    }
    img.disc(10, 10, 4, hot_pink);
    img.disc(10, 10, 2.5, white);
    img.disc(10.5, 10, 1.2, ink);
    img.outline(ink);
    return img;
}

Image bubble(int w, int h, Rgba rim, Rgba sheen, Rgba fill) {
    Image img(w, h);
    double cx = w / 2.0, cy = h / 2.0, rx = w / 2.0 - 0.5, ry = h / 2.0 - 0.5;
    img.ellipse(cx, cy, rx, ry, fill);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry,
                   d = std::sqrt(dx * dx + dy * dy);
            if (d <= 1.0 && d > 1.0 - 2.2 / std::min(rx, ry)) {
                double ang = std::atan2(dy, dx);
                img.set(x, y, mix(rim, sheen, 0.5 + 0.5 * std::sin(ang * 2)));
            }
        }
    // A highlight off-centre, so that a turning bubble shimmers.
    img.ellipse(cx - rx * 0.45, cy - ry * 0.5, rx * 0.22, ry * 0.14, hex(0xffffff, 230));
    img.disc(cx + rx * 0.5, cy + ry * 0.45, std::max(1.0, rx * 0.08), hex(0xffffff, 200));
    return img;
}

// ---- enemies ------------------------------------------------------------------------------

Image walker() {  // "enemy1": a horned gremlin on two feet
    Image img(32, 32);
    img.rect(9, 26, 5, 4, dark_brown);
    img.rect(18, 26, 5, 4, dark_brown);
    img.poly({{7, 10}, {5, 2}, {12, 7}}, sand);
    img.poly({{25, 10}, {27, 2}, {20, 7}}, sand);
    img.disc(16, 17, 11, orange);
    img.disc(16, 19, 9, hex(0xf89a48));
    img.ellipse(16, 24, 7, 3, tan);
    for (int s = 0; s < 2; ++s) {
        int x = s ? 19 : 10;
        img.rect(x, 13, 4, 5, white);
        img.rect(x + (s ? 0 : 2), 15, 2, 3, ink);
        img.line(x - 1 + (s ? 1 : 0), 11 + (s ? 1 : 0), x + 4, 12 - (s ? 1 : 0) + (s ? 0 : 1), ink);
    }
    img.rect(13, 21, 6, 2, ink);
    img.set(14, 21, white);
    img.set(17, 21, white);
    img.outline(ink);
    return img;
}

Image fry(bool wind) {  // "雑魚キャラ 一号": a one-eyed blob; its wind form has wings
    Image img(32, 32);
    Rgba body = wind ? hex(0x6fd8f0) : green, dark = wind ? blue : mid_green;
    if (wind) {
        img.poly({{8, 14}, {0, 6}, {2, 14}, {0, 20}, {8, 20}}, white);
        img.poly({{24, 14}, {32, 6}, {30, 14}, {32, 20}, {24, 20}}, white);
        img.line(2, 10, 7, 15, light_grey);
        img.line(30, 10, 25, 15, light_grey);
    } else {
        img.rect(9, 26, 4, 5, dark);
        img.rect(19, 26, 4, 5, dark);
        img.rect(8, 30, 6, 1, dark);
        img.rect(18, 30, 6, 1, dark);
    }
    img.ellipse(16, 18, 10, 10, body);
    img.ellipse(16, 22, 8, 6, mix(body, white, 0.25));
    img.disc(16, 15, 5, white);
    img.disc(17, 15, 2.5, wind ? navy_blue : ink);
    img.set(16, 14, white);
    img.rect(13, 23, 6, 1, ink);
    if (wind) {  // a curl of wind on top
        img.ring(16, 7, 3, 1, white);
        img.rect(16, 4, 5, 1, white);
    } else {
        img.rect(15, 5, 2, 4, dark);
        img.disc(16, 5, 1.5, yellow);
    }
    img.outline(ink);
    return img;
}

// ---- items --------------------------------------------------------------------------------

Image star_item() {
    Image img(24, 24);
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < 10; ++i) {
        double a = -kPi / 2 + i * kPi / 5, r = (i % 2) ? 4.5 : 10.5;
        pts.push_back({12 + r * std::cos(a), 12.5 + r * std::sin(a)});
    }
    img.poly(pts, amber);
    std::vector<std::pair<double, double>> inner;
    for (auto& p : pts)
        inner.push_back({12 + (p.first - 12) * 0.65, 11.5 + (p.second - 12.5) * 0.65});
    img.poly(inner, yellow);
    img.rect(9, 9, 2, 4, ink);
    img.rect(13, 9, 2, 4, ink);
    img.set(9, 9, white);
    img.set(13, 9, white);
    img.outline(ink);
    img.set(21, 2, white);
    img.set(20, 3, white);
    img.set(22, 3, white);
    img.set(21, 4, white);
    return img;
}

Image all_weapons_item() {
    Image img(24, 24);
    // A burst with three little weapons: orb, star and bomb.
    for (int k = 0; k < 8; ++k) {
        double a = k * kPi / 4;
        img.line(12, 12, int(12 + 11 * std::cos(a)), int(12 + 11 * std::sin(a)),
                 with_alpha(orange, 255));
    }
    img.disc(12, 12, 8, hex(0xffe8b0));
    img.disc(8, 9, 3.5, blue);
    img.set(7, 8, white);
    img.poly({{16, 4}, {17, 8}, {21, 9}, {17, 10}, {16, 14}, {15, 10}, {11, 9}, {15, 8}}, yellow);
    img.disc(12, 16, 4, night);
    img.set(11, 15, grey);
    img.line(14, 12, 15, 11, sand);
    img.outline(ink);
    return img;
}

Image life_item() {
    Image img(24, 24);
    img.disc(8, 9, 5.5, red);
    img.disc(16, 9, 5.5, red);
    img.poly({{3, 11}, {21, 11}, {12, 21}}, red);
    img.disc(7, 7, 2, pink);
    img.set(6, 6, white);
    img.outline(ink);
    tiny_text(img, 12 - tiny_width("1UP") / 2, 9, "1UP", white);
    return img;
}

Image arrow() {
    Image img(32, 32);
    img.poly({{16, 2}, {28, 16}, {21, 16}, {21, 29}, {11, 29}, {11, 16}, {4, 16}}, yellow);
    img.poly({{16, 2}, {28, 16}, {21, 16}, {21, 29}, {16, 29}}, amber);
    img.line(16, 3, 6, 15, white);
    img.outline(ink);
    return img;
}

// A colour along a ramp of palette colours, t from 0 (first) to 1 (last).
Rgba along(const std::vector<Rgba>& ramp, double t) {
    t = std::clamp(t, 0.0, 1.0) * double(ramp.size() - 1);
    size_t i = std::min(ramp.size() - 2, size_t(t));
    return mix(ramp[i], ramp[i + 1], t - double(i));
}

Image spawn_glow() {
    // Drawn from 59 times down to nothing and back, smoothed by the game when drawn that
    // large: each pixel is a sample of soft magenta light that fades out before the edge,
    // with a pale (not white) heart. 7 pixels across.
    Image img(7, 7);
    const std::vector<Rgba> ramp = {hex(0xffd8f4), pink, hot_pink, magenta, plum};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            double d = std::hypot(x - 3.0, y - 3.0);
            if (d >= 2.9) continue;  // the edge pixels stay clear: the light fades to nothing
            double k = std::exp(-(d / 1.6) * (d / 1.6));
            img.set(x, y, with_alpha(along(ramp, d / 2.9), int(215 * k)));
        }
    return img;
}

Image explosion() {
    // Drawn 12 times over the 128-pixel blast square, smoothed by the game: a fireball with
    // a white-hot heart, four long rays along the axes and four short ones on the diagonals,
    // going from yellow to orange and red and fading at its rim. 11 pixels across.
    Image img(11, 11);
    const std::vector<Rgba> ramp = {hex(0xfff6d0), yellow, amber, orange, red, dark_red};
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 11; ++x) {
            double dx = x - 5.0, dy = y - 5.0, d = std::hypot(dx, dy), a = std::atan2(dy, dx);
            double axes = std::max(0.0, std::cos(4 * a)),
                   diagonals = std::max(0.0, -std::cos(4 * a));
            double rim = 4.2 + 1.1 * axes * axes + 0.7 * diagonals * diagonals;
            double t = d / rim;
            if (t >= 1.0) continue;
            int alpha = t < 0.8 ? 255 : int(255 * (1.0 - t) / 0.2);
            img.set(x, y, with_alpha(along(ramp, t * 1.1), alpha));
        }
    return img;
}

}  // namespace

Image weapon_image(int kind) {
    switch (kind) {
        case 0:
            return drop_shot();
        case 1:
            return arc_shot();
        case 2:
            return bomb();
        case 3:
            return rocket();
        case 4:
            return lance();
        default:
            return homing();
    }
}

void make_sprites(Out& out) {
    for (int p = 0; p < 4; ++p) {
        out.png(kChars[p].sheet, character_sheet(kChars[p]));
        out.png(kChars[p].portrait, portrait(kChars[p], p));
        static const char* const digits[4] = {"１", "２", "３", "４"};
        out.png(std::string("画像/キャラ/プレイヤー表記") + digits[p] + "P.png", tag(p));
    }
    for (int k = 0; k < 6; ++k)
        out.png("画像/武器/武器" + std::to_string(k) + ".png", weapon_image(k));
    out.png("画像/武器/武器シャボン.png",
            bubble(32, 40, hex(0x7fe8ff), hex(0xff9af0), hex(0xc8f4ff, 70)));
    out.png("画像/武器/武器シャボン2.png", bubble(32, 40, amber, hex(0xffffff), hex(0xfff0a0, 60)));
    out.png("画像/enemy1.png", walker());
    out.png("画像/雑魚キャラ 一号.png", fry(false));
    out.png("画像/雑魚キャラ 一号 （風）.png", fry(true));
    out.png("画像/アイテム/無敵.png", star_item());
    out.png("画像/アイテム/全武器発射.png", all_weapons_item());
    out.png("画像/アイテム/1UP.png", life_item());
    out.png("画像/アイテム/アイテムシャボン.png",
            bubble(28, 28, hex(0x9ff0ff), hex(0xffd0ff), hex(0xe0fbff, 80)));
    out.png("画像/矢印.png", arrow());
    out.png("画像/光00.png", spawn_glow());
    out.png("画像/爆発.png", explosion());
}

}  // namespace gf
