// Stage pictures: the block images, the backgrounds, the jump pad, the score-area frame and
// the petal and snow images.
#include <algorithm>

#include "content.h"

namespace gf {

using namespace pal;

namespace {

// A bevelled square: light top and left edges, dark bottom and right edges.
void bevel(Image& img, int x, int y, int w, int h, Rgba base, Rgba light, Rgba dark, Rgba line) {
    // Drawn in order, so later strokes cover earlier ones where they meet: the top-right and
    // bottom-left corner pixels end up dark rather than light, and the outline from frame goes on
    // last, over all four edges.
    img.rect(x, y, w, h, base);
    img.rect(x, y, w, 1, light);
    img.rect(x, y, 1, h, light);
    img.rect(x, y + h - 1, w, 1, dark);
    img.rect(x + w - 1, y, 1, h, dark);
    img.frame(x, y, w, h, line);
}

// Sprinkled texture: a few random pixels of a colour.
void speckle(Image& img, int x, int y, int w, int h, Rgba c, int count, Rng& rng) {
    // Rng is taken by reference, so successive calls continue one sequence and draw different
    // positions; two draws may hit the same pixel, so fewer than count pixels can change.
    for (int i = 0; i < count; ++i) img.set(x + rng.range(0, w - 1), y + rng.range(0, h - 1), c);
}

Image flower_scaffold() {  // stage 0: "花足場", a flowery grass-topped block of earth
    Image b(32, 32);
    // A fixed seed gives the same speckles on every run, so the exported image does not change
    // between builds.
    Rng rng(100);
    b.rect(0, 0, 32, 32, brown);
    // The fraction given to dither rises with depth, from 0 at y = 8 to 23/30 ≈ 0.77 at y = 31, so
    // the earth darkens toward the bottom.
    for (int y = 8; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (dither(x, y, (y - 8) / 30.0)) b.set(x, y, dark_brown);
    speckle(b, 1, 10, 30, 20, orange_brown, 14, rng);
    speckle(b, 1, 12, 30, 18, deep_brown, 10, rng);
    // Grass cap with a jagged lower edge.
    for (int x = 0; x < 32; ++x) {
        // Cap depth is 6 rows, plus 3 where (7x + 3) % 5 == 0 (x = 1, 6, 11, …), otherwise plus 1
        // where x % 3 == 0; e.g. x = 1 gives 9, x = 3 gives 7 and x = 2 gives 6. The top two rows
        // are green and the last row is dark green.
        int depth = 6 + ((x * 7 + 3) % 5 == 0 ? 3 : (x % 3 == 0 ? 1 : 0));
        for (int y = 0; y < depth; ++y)
            b.set(x, y, y < 2 ? green : (y < depth - 1 ? mid_green : dark_green));
    }
    // Recolours the very top row after the cap loop, which had painted it green.
    b.rect(0, 0, 32, 1, hex(0xa3e07a));
    // Little flowers.
    const int fx[3] = {5, 16, 26};
    const Rgba fc[3] = {pink, yellow, white};
    // Each flower is a four-petal plus around (x, 2) in rows 1 to 3, inside the grass cap, with an
    // amber centre.
    for (int i = 0; i < 3; ++i) {
        int x = fx[i];
        b.set(x, 1, fc[i]);
        b.set(x - 1, 2, fc[i]);
        b.set(x + 1, 2, fc[i]);
        b.set(x, 3, fc[i]);
        b.set(x, 2, amber);
    }
    // The outline goes on last so it runs over the grass cap and flowers at the edges.
    b.frame(0, 0, 32, 32, deep_brown);
    return b;
}

Image wood_block() {  // stage 1: TOVA's room, wooden planks of furniture
    Image b(32, 32);
    // Four 8-pixel planks with alternating base colours, each with a light top row and a dark
    // bottom row.
    for (int p = 0; p < 4; ++p) {
        int y = p * 8;
        Rgba base = (p % 2) ? hex(0xc0784a) : brown;
        b.rect(0, y, 32, 8, base);
        b.rect(0, y, 32, 1, tan);
        b.rect(0, y + 7, 32, 1, dark_brown);
        // Grain.
        for (int x = (p * 11) % 7; x < 32; x += 9)
            b.rect(x, y + 3 + (x % 2), 4, 1, shade(base, 0.8));
        // The grain strokes above start at (p·11) % 7 (0, 4, 1 and 5 for the four planks) and
        // repeat every 9 pixels. The seam at (p·13 + 5) % 28 + 2 lands at x = 7, 20, 5 and 18; it
        // always falls within 2..29, so it clears the outline.
        int seam = (p * 13 + 5) % 28 + 2;
        b.rect(seam, y + 1, 1, 6, dark_brown);
    }
    // Nail heads near the four corners, two on each outer plank.
    b.set(3, 3, deep_brown);
    b.set(28, 3, deep_brown);
    b.set(3, 27, deep_brown);
    b.set(28, 27, deep_brown);
    b.frame(0, 0, 32, 32, deep_brown);
    return b;
}

Image paper_block() {  // stage 2: a page of the new text document, sakura-pink edged
    Image b(32, 32);
    b.rect(0, 0, 32, 32, hex(0xfff4f0));
    // Ruled lines at y = 7, 15, 23 and 31; the last is later covered by the pink bottom edge.
    for (int y = 7; y < 32; y += 8) b.rect(1, y, 30, 1, hex(0xb9d4f0));
    b.rect(5, 1, 1, 30, hex(0xf6a5a8));
    // "Text": short grey strokes on the ruled lines.
    Rng rng(202);
    // Strokes sit on rows 4, 12, 20 and 28, 2 pixels tall, from x = 8 until x reaches 28. A width
    // that would pass x = 29 is cut back, so at x = 26 a width of 5 becomes 3; since x < 28, a cut
    // width is never below 2.
    for (int y = 4; y < 30; y += 8) {
        int x = 8;
        while (x < 28) {
            int w = rng.range(2, 6);
            if (x + w > 29) w = 29 - x;
            b.rect(x, y, w, 2, hex(0x8b9bb4));
            x += w + rng.range(1, 2);
        }
    }
    // Edges go on after the strokes: a white top, a pink bottom and right, then the magenta
    // outline over all of them.
    b.rect(0, 0, 32, 1, white);
    b.rect(0, 31, 32, 1, pink);
    b.rect(31, 0, 1, 32, pink);
    b.frame(0, 0, 32, 32, magenta);
    return b;
}

Image dark_crystal(Rgba base, Rgba light, Rgba glow, Rgba deep, int seed) {  // stages 3 and 6
    Image b(32, 32);
    bevel(b, 0, 0, 32, 32, base, light, deep, ink);
    // The int seed is converted explicitly because brace initialisation forbids the narrowing;
    // tile_sheet passes 3 and 6, so the two crystal cells get different speckles.
    Rng rng{uint64_t(seed)};
    // The dither fraction 0.25 + 0.25·sin(0.3(x + y)) swings between 0 and 0.5 along the diagonal
    // x + y with a period of about 21 pixels, giving diagonal bands of the darker mix.
    for (int y = 1; y < 31; ++y)
        for (int x = 1; x < 31; ++x)
            if (dither(x, y, 0.25 + 0.25 * std::sin((x + y) * 0.3)))
                b.set(x, y, mix(base, deep, 0.5));
    // Facets.
    b.line(1, 20, 12, 9, light);
    b.line(12, 9, 30, 14, shade(light, 0.8));
    b.line(12, 9, 16, 30, deep);
    // Glowing rune strokes.
    b.line(20, 18, 26, 24, glow);
    b.line(26, 18, 20, 24, glow);
    b.set(23, 21, white);
    b.line(4, 26, 9, 26, glow);
    // Speckles go on after the facets and runes and may land on them.
    speckle(b, 2, 2, 28, 28, light, 6, rng);
    b.frame(0, 0, 32, 32, ink);
    return b;
}

Image stone_block() {  // spare cell: grey stone bricks
    Image b(32, 32, slate);
    for (int row = 0; row < 4; ++row) {
        // Odd rows shift by 8, so their bricks start at x = -8, 8 and 24 while even rows start at
        // 0 and 16; this gives a running bond of 16 × 8 bevelled bricks outlined in dark slate.
        int y = row * 8, off = (row % 2) ? 8 : 0;
        for (int x = -off; x < 32; x += 16)
            bevel(b, x, y, 16, 8, grey, light_grey, slate, dark_slate);
    }
    return b;
}

Image rain_metal() {  // stage 5: wet teal metal with rivets
    Image b(32, 32);
    bevel(b, 0, 0, 32, 32, hex(0x2a7f88), cyan, deep_teal, ink);
    // The fraction (x + 32 - y) / 80 runs from 5/80 at the bottom-left (2, 29) to 59/80 at the
    // top-right (29, 2), so the darker teal gathers toward the top-right.
    for (int y = 2; y < 30; ++y)
        for (int x = 2; x < 30; ++x)
            if (dither(x, y, (x + 32 - y) / 80.0)) b.set(x, y, hex(0x23646e));
    // Rivets sit at (5, 5), (26, 5), (5, 26) and (26, 26), chosen by i % 2 and i / 2; each is 2 ×
    // 2, with a light top-left, grey sides and an ink bottom-right.
    for (int i = 0; i < 4; ++i) {
        int x = (i % 2) ? 26 : 5, y = (i / 2) ? 26 : 5;
        b.set(x, y, light_grey);
        b.set(x + 1, y + 1, ink);
        b.set(x + 1, y, grey);
        b.set(x, y + 1, grey);
    }
    // Wet streaks.
    b.line(9, 4, 9, 12, hex(0x9ff5fb, 180));
    b.line(21, 14, 21, 24, hex(0x9ff5fb, 140));
    // A horizontal seam across the middle, its top row navy.
    b.rect(8, 15, 16, 2, deep_teal);
    b.rect(8, 15, 16, 1, navy_blue);
    return b;
}

Image ice_block() {  // stage 4: ice with a snow cap and bubbles
    Image b(32, 32);
    bevel(b, 0, 0, 32, 32, hex(0x8fd3f0), white, blue, navy_blue);
    // The fraction y / 40 grows downward to 30/40 at y = 30, so more of the lower ice turns the
    // darker blue.
    for (int y = 1; y < 31; ++y)
        for (int x = 1; x < 31; ++x)
            if (dither(x, y, y / 40.0)) b.set(x, y, hex(0x63b6e0));
    b.line(3, 27, 12, 18, white);
    b.line(5, 28, 13, 20, hex(0xd8f4ff));
    b.ring(22, 20, 4, 1, white);
    b.set(21, 18, white);
    b.ring(12, 11, 2.5, 1, hex(0xe8fbff));
    // Snow cap with drips.
    for (int x = 0; x < 32; ++x) {
        // Drip depth is 4, plus 2 where 5x % 7 == 0 (each multiple of 7) and plus 3 where x % 11
        // == 3; x = 14 meets both and gets 9, while x = 3 gets 7. The last row of each column is
        // light grey.
        int d = 4 + ((x * 5) % 7 == 0 ? 2 : 0) + ((x % 11) == 3 ? 3 : 0);
        for (int y = 0; y < d; ++y) b.set(x, y, y == d - 1 ? light_grey : white);
    }
    // The outline goes on after the snow so it frames the cap as well.
    b.frame(0, 0, 32, 32, navy_blue);
    return b;
}

Image machine_chip() {  // stage 7: a circuit chip, half holy gold, half evil crimson
    Image b(32, 32);
    bevel(b, 0, 0, 32, 32, night, slate, ink, ink);
    // Traces.
    Rgba gold = amber, red_t = hot_pink;
    // Gold traces run in from the left edge, and the red ones mirror them from the right edge.
    b.line(2, 8, 12, 8, gold);
    b.line(12, 8, 12, 3, gold);
    b.line(2, 24, 9, 24, gold);
    b.line(9, 24, 9, 29, gold);
    b.line(29, 8, 20, 8, red_t);
    b.line(20, 8, 20, 3, red_t);
    b.line(29, 24, 23, 24, red_t);
    b.line(23, 24, 23, 29, red_t);
    // The chip core: white half and black half.
    b.rect(10, 11, 12, 10, ink);
    b.rect(11, 12, 5, 8, hex(0xfff6d0));
    b.rect(16, 12, 5, 8, dark_red);
    b.set(13, 15, amber);
    b.set(18, 15, hot_pink);
    // Pins at x = 12, 15, 18 and 21 on rows 10 and 21, just above and below the core.
    for (int i = 0; i < 4; ++i) {
        b.set(12 + i * 3, 10, light_grey);
        b.set(12 + i * 3, 21, light_grey);
    }
    // Dots mark the outer ends of the traces, yellow on the gold side and pink on the red.
    b.set(2, 8, yellow);
    b.set(29, 8, pink);
    b.set(2, 24, yellow);
    b.set(29, 24, pink);
    return b;
}

Image retro_brick() {  // stage 8: the classic brick of the old normal stage
    // The dark fill is the mortar: each 14 × 6 brick sits one pixel inside its 16 × 8 cell, and
    // odd rows shift 8 pixels left, as in stone_block.
    Image b(32, 32, hex(0x5c2a1e));
    for (int row = 0; row < 4; ++row) {
        int y = row * 8, off = (row % 2) ? 8 : 0;
        for (int x = -off; x < 32; x += 16) {
            b.rect(x + 1, y + 1, 14, 6, orange_brown);
            b.rect(x + 1, y + 1, 14, 1, tan);
            b.rect(x + 1, y + 6, 14, 1, rust);
        }
    }
    b.frame(0, 0, 32, 32, deep_brown);
    return b;
}

Image grass_block() {  // spare cell: plain grass and earth
    Image b(32, 32, brown);
    b.rect(0, 0, 32, 7, mid_green);
    b.rect(0, 0, 32, 2, green);
    // Single pixels every third column at y = 7 roughen the lower edge of the grass.
    for (int x = 0; x < 32; x += 3) b.set(x, 7, mid_green);
    b.frame(0, 0, 32, 32, deep_brown);
    return b;
}

// ---- backgrounds, drawn at 320 x 240 and doubled -------------------------------------

Image sky(const std::vector<Rgba>& ramp, int y0 = 0, int y1 = 240) {
    // ramp must not be empty, since front() is read. The fill gives every pixel the top colour
    // before dither_gradient paints rows y0 to y1.
    Image img(320, 240, ramp.front());
    dither_gradient(img, y0, y1, ramp);
    return img;
}

void cloud(Image& img, int x, int y, int w, Rgba c, Rgba shadow) {
    // The shadow ellipse goes first, 6 pixels lower, and three puffs cover most of it. Widths
    // scale with w while heights stay fixed; e.g. w = 60 puts the puff centres at x + 18, x + 37
    // and x + 30.
    img.ellipse(x + w * 0.5, y + 6, w * 0.5, 6, shadow);
    img.ellipse(x + w * 0.3, y + 2, w * 0.25, 7, c);
    img.ellipse(x + w * 0.62, y, w * 0.3, 9, c);
    img.ellipse(x + w * 0.5, y + 4, w * 0.48, 5, c);
}

// A band of hills: a sum of sines as the skyline.
void hills(Image& img, int base, double amp, double f1, double f2, double phase, Rgba c,
           Rgba top = kClear) {
    for (int x = 0; x < img.w; ++x) {
        // The weighted sines keep the skyline within base ± amp, so base 170 with amp 18 stays
        // within rows 152 to 188. Each column is filled from the skyline down, so bands drawn
        // later cover earlier ones and must be drawn back to front.
        int h = int(base -
                    amp * (0.6 * std::sin(x * f1 + phase) + 0.4 * std::sin(x * f2 + phase * 2.3)));
        for (int y = h; y < img.h; ++y) img.set(x, y, c);
        // The rim pixel is drawn only when top has non-zero alpha, which lets callers leave it
        // out.
        if (top.a) img.set(x, h, top);
    }
}

void stars(Image& img, int count, int ymax, uint64_t seed, Rgba c) {
    // Seeded per call, so the same seed always gives the same star field.
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        int x = rng.range(0, img.w - 1), y = rng.range(0, ymax);
        // About one star in five is white, and about one in ten also gets a four-neighbour glow in
        // c at alpha 120.
        img.set(x, y, rng.chance(0.2) ? white : c);
        if (rng.chance(0.1)) {
            img.set(x - 1, y, with_alpha(c, 120));
            img.set(x + 1, y, with_alpha(c, 120));
            img.set(x, y - 1, with_alpha(c, 120));
            img.set(x, y + 1, with_alpha(c, 120));
        }
    }
}

Image background_normal() {  // stage 0: a sunny meadow
    // The gradient stops at row 170, where the farthest hills begin.
    Image img = sky({hex(0x3f8fd8), blue, hex(0x58c2f0), hex(0x9fe0f8), hex(0xd8f4ff)}, 0, 170);
    img.disc(262, 40, 16, hex(0xfff6b0));
    img.disc(262, 40, 12, yellow);
    cloud(img, 30, 40, 60, white, light_grey);
    cloud(img, 150, 25, 44, white, light_grey);
    cloud(img, 210, 80, 70, white, light_grey);
    // Three bands from far to near, each lower, flatter, of higher frequency and darker than the
    // last.
    hills(img, 170, 18, 0.02, 0.05, 1.0, hex(0x7fbf9a));
    hills(img, 190, 14, 0.03, 0.07, 2.0, mid_green, green);
    hills(img, 212, 8, 0.05, 0.11, 0.5, dark_green, mid_green);
    Rng rng(7);
    // 140 flowers in the bottom 40 rows cycle pink, yellow and white by i % 3, each with a green
    // pixel below as a stem.
    for (int i = 0; i < 140; ++i) {
        int x = rng.range(0, 319), y = rng.range(200, 239);
        Rgba c = i % 3 == 0 ? pink : i % 3 == 1 ? yellow : white;
        img.set(x, y, c);
        img.set(x, y + 1, green);
    }
    // Doubling turns the 320 × 240 drawing into 640 × 480.
    return img.scaled(2);
}

Image background_room() {  // stage 1: TOVA's room
    Image img(320, 240, hex(0x6b4a6e));
    // Striped wallpaper.
    for (int x = 0; x < 320; ++x)
        if ((x / 8) % 2)
            for (int y = 0; y < 240; ++y) img.set(x, y, hex(0x7a5680));
    // The stripes above fill every other 8-pixel column band (where x / 8 is odd); these dots then
    // sit every 16 pixels across and 14 down.
    for (int x = 4; x < 320; x += 16)
        for (int y = 6; y < 200; y += 14) img.set(x, y, hex(0xd9a0c8));
    // A window with the night and the moon.
    img.rect(118, 30, 84, 64, deep_brown);
    // The window frame is the outer 84 × 64 rect, and the inner rect leaves a 4-pixel border.
    img.rect(122, 34, 76, 56, hex(0x1b2450));
    stars(img, 25, 88, 11, yellow);
    img.disc(176, 52, 9, hex(0xfff6b0));
    // A sky-coloured disc offset 3 right and 3 up cuts the bright disc into a crescent.
    img.disc(179, 49, 8, hex(0x1b2450));
    // The window bars go on after the stars and moon, so they cross over them.
    img.rect(159, 34, 2, 56, deep_brown);
    img.rect(122, 61, 76, 2, deep_brown);
    img.rect(114, 92, 92, 4, brown);
    // Curtains.
    for (int side = 0; side < 2; ++side) {
        int x = side ? 196 : 110;
        img.rect(x, 26, 14, 74, red);
        // Fold marks step through x + 4 to x + 6 as (y / 2) % 3 cycles, on every other row.
        for (int y = 26; y < 100; y += 2) img.set(x + 4 + (y / 2) % 3, y, dark_red);
    }
    // Posters and a clock.
    img.rect(30, 40, 40, 52, sand);
    img.rect(34, 44, 32, 30, blue);
    img.disc(50, 58, 9, yellow);
    img.rect(34, 78, 32, 2, slate);
    img.rect(34, 83, 22, 2, slate);
    img.rect(250, 44, 36, 36, amber);
    img.rect(253, 47, 30, 30, plum);
    img.line(256, 70, 268, 52, hot_pink);
    img.line(268, 52, 280, 70, hot_pink);
    // A clock face with a 2-pixel ring and two hands from its centre.
    img.disc(160, 130, 12, sand);
    img.ring(160, 130, 12, 2, deep_brown);
    img.line(160, 130, 160, 122, ink);
    img.line(160, 130, 166, 132, ink);
    // Skirting board and floor.
    img.rect(0, 200, 320, 6, dark_brown);
    img.rect(0, 206, 320, 34, hex(0x9a5b3c));
    // Floorboards are 6 pixels high; their end joints shift by (k·23) % 40 per board (0, 23, 6,
    // 29, …) and repeat every 40 pixels.
    for (int y = 206; y < 240; y += 6) img.rect(0, y, 320, 1, dark_brown);
    for (int y = 206, k = 0; y < 240; y += 6, ++k)
        for (int x = (k * 23) % 40; x < 320; x += 40) img.rect(x, y, 1, 6, dark_brown);
    // A rug.
    img.ellipse(160, 226, 70, 9, hot_pink);
    img.ellipse(160, 226, 60, 6, pink);
    return img.scaled(2);
}

Image background_document() {  // stage 2: a fresh notebook page in spring, petals about
    Image img(320, 240, hex(0xfffaf4));
    // Ruled lines every 12 pixels from y = 14, and a double margin at x = 26 and 28.
    for (int y = 14; y < 240; y += 12) img.rect(0, y, 320, 1, hex(0xc6dcf2));
    img.rect(26, 0, 1, 240, hex(0xf2a0a6));
    img.rect(28, 0, 1, 240, hex(0xf2a0a6));
    // The title bar of a text editor, as a nod to the name.
    img.rect(0, 0, 320, 10, hex(0x5a6988));
    img.rect(0, 0, 320, 1, hex(0x8b9bb4));
    img.rect(300, 2, 6, 6, red);
    img.rect(290, 2, 6, 6, amber);
    img.rect(280, 2, 6, 6, green);
    img.rect(4, 3, 4, 4, white);
    img.rect(10, 4, 52, 2, light_grey);
    // Cherry branches reaching in from the corners.
    Rng rng(22);
    // Each branch is a 2-pixel-thick line with 14 blossoms at t from 0.2 to 1 along its length,
    // jittered ±8 pixels; every third blossom (i % 3 == 0) takes the paler pink.
    auto branch = [&](int x0, int y0, int x1, int y1) {
        img.line(x0, y0, x1, y1, deep_brown);
        img.line(x0, y0 + 1, x1, y1 + 1, deep_brown);
        for (int i = 0; i < 14; ++i) {
            double t = rng.uni(0.2, 1.0);
            double cx = x0 + (x1 - x0) * t + rng.uni(-8, 8),
                   cy = y0 + (y1 - y0) * t + rng.uni(-8, 8);
            img.disc(cx, cy, rng.uni(3, 5), i % 3 ? pink : hex(0xffc8d4));
            img.set(int(cx), int(cy), hot_pink);
        }
    };
    // All branches and the loose petals share one Rng, so changing one call's draw count moves
    // every later blossom and petal.
    branch(320, 20, 240, 50);
    branch(300, 30, 270, 80);
    branch(0, 180, 60, 150);
    branch(0, 210, 40, 200);
    // Loose petals on the page.
    for (int i = 0; i < 40; ++i) {
        // Petals start at y = 12, below the 10-row title bar.
        int x = rng.range(0, 319), y = rng.range(12, 239);
        img.set(x, y, pink);
        img.set(x + 1, y, hex(0xffc8d4));
        img.set(x, y + 1, hex(0xffc8d4));
    }
    return img.scaled(2);
}

void rune_circle(Image& img, double cx, double cy, double r, Rgba c, int points, double turn) {
    // Two rings at r and 0.8 r; the chords are drawn on the inner one.
    img.ring(cx, cy, r, 1.2, c);
    img.ring(cx, cy, r * 0.8, 1.0, c);
    // Each point joins the point points/2 − 1 places on: 5 points join neighbours (a pentagon), 6
    // form two triangles, 7 a heptagram skipping two and 8 an octagram skipping three. A dot of
    // radius 2 sits at 0.9 r on each point.
    for (int i = 0; i < points; ++i) {
        double a = turn + 2 * kPi * i / points,
               b = turn + 2 * kPi * ((i + points / 2 - 1) % points) / points;
        img.line(int(cx + r * 0.8 * std::cos(a)), int(cy + r * 0.8 * std::sin(a)),
                 int(cx + r * 0.8 * std::cos(b)), int(cy + r * 0.8 * std::sin(b)), c);
        img.disc(cx + r * 0.9 * std::cos(a), cy + r * 0.9 * std::sin(a), 2, c);
    }
}

Image background_darkness(bool second) {  // stages 3 and 6: the dark forms
    Image img = second ? sky({ink, hex(0x2a0d1a), dark_red, hex(0x2a0d1a), ink})
                       : sky({ink, night, plum, night, ink});
    stars(img, 90, 239, second ? 66 : 33, second ? pink : hex(0xc9a0ff));
    Rgba c = second ? hot_pink : magenta;
    // A turn of −1.5708 (−π/2) puts the first point straight up, since y grows downward.
    rune_circle(img, 160, 120, second ? 92 : 80, with_alpha(c, 200), second ? 7 : 5,
                second ? 0.3 : -1.5708);
    rune_circle(img, 160, 120, second ? 40 : 34, with_alpha(c, 160), second ? 6 : 8, 0.0);
    if (second) {
        // Cracks of red light.
        Rng rng(606);
        // Six cracks of 14 segments each; every step moves down 2 to 8 pixels and sideways up to
        // 6, so each crack runs downward.
        for (int k = 0; k < 6; ++k) {
            int x = rng.range(0, 319), y = rng.range(0, 239);
            for (int s = 0; s < 14; ++s) {
                int nx = x + rng.range(-6, 6), ny = y + rng.range(2, 8);
                img.line(x, y, nx, ny, hot_pink);
                x = nx;
                y = ny;
            }
        }
    } else {
        // Drifting wisps above and below: the form turns gravity over.
        for (int x = 0; x < 320; ++x) {
            // Two wavy lines around y = 24 and y = 216, each swinging 8 pixels, with the lower one
            // phase-shifted.
            int y1 = int(24 + 8 * std::sin(x * 0.05)), y2 = int(216 - 8 * std::sin(x * 0.05 + 1));
            img.set(x, y1, with_alpha(cyan, 120));
            img.set(x, y2, with_alpha(cyan, 120));
        }
    }
    return img.scaled(2);
}

Image background_bubbles() {  // stage 4: a snowy night full of bubbles
    Image img = sky({navy_blue, hex(0x1f6aa8), blue, hex(0x7fd0f0)}, 0, 200);
    // Aurora.
    for (int x = 0; x < 320; ++x) {
        // The band top follows two sines around y = 50. The 18 rows below it fade as the dither
        // fraction falls from 0.6 by 1/30 per row, down to 0.03 at the last row.
        double y = 50 + 16 * std::sin(x * 0.03) + 6 * std::sin(x * 0.11);
        for (int k = 0; k < 18; ++k)
            if (dither(x, int(y) + k, 0.6 - k / 30.0))
                img.set(x, int(y) + k, with_alpha(green, 255));
    }
    stars(img, 60, 120, 44, white);
    hills(img, 200, 12, 0.025, 0.06, 0.3, light_grey, white);
    hills(img, 218, 8, 0.04, 0.09, 1.7, white);
    // Pine trees under snow.
    Rng rng(404);
    // Each tree is a triangle of height h with a base 0.8 h wide, capped by a snow triangle over
    // its upper half. Trees and bubbles share the Rng seeded with 404.
    for (int i = 0; i < 9; ++i) {
        int x = rng.range(8, 312), base = rng.range(206, 224), h = rng.range(18, 30);
        img.poly({{double(x), double(base - h)},
                  {x - h * 0.4, double(base)},
                  {x + h * 0.4, double(base)}},
                 dark_green);
        img.poly({{double(x), double(base - h)},
                  {x - h * 0.2, base - h * 0.5},
                  {x + h * 0.2, base - h * 0.5}},
                 white);
    }
    // Bubbles.
    for (int i = 0; i < 22; ++i) {
        double x = rng.uni(0, 320), y = rng.uni(10, 190), r = rng.uni(3, 11);
        img.ring(x, y, r, 1, hex(0xc8f4ff, 220));
        // The highlight sits up and left of the centre, with a radius of at least 1 so that small
        // bubbles keep one.
        img.disc(x - r * 0.4, y - r * 0.4, std::max(1.0, r * 0.2), white);
    }
    return img.scaled(2);
}

Image background_rain() {  // stage 5: a rainy city at night
    // Dark and calm, with no rain of its own: the falling drops (faint white streaks) are
    // the brightest thing in the sky.
    Image img = sky({ink, hex(0x1c2036), night, dark_slate}, 0, 200);
    cloud(img, -10, 14, 120, hex(0x2e3552), night);
    cloud(img, 100, 6, 150, hex(0x353d5e), hex(0x2e3552));
    cloud(img, 220, 20, 120, hex(0x2e3552), night);
    Rng rng(505);
    int x = 0;
    // Buildings are placed left to right until x reaches 320, each 18–36 wide with a gap of 0–4
    // pixels. Each body runs from 210 − h down to 240, so the street drawn later covers its base.
    while (x < 320) {
        int w = rng.range(18, 36), h = rng.range(50, 120);
        img.rect(x, 210 - h, w, h + 30, hex(0x141626));
        img.rect(x, 210 - h, w, 1, night);
        // Window rows come every 8 pixels, from 4 below the roof to just above y = 200; each 3 × 4
        // window is lit with chance 0.15, half brown and half dark brown.
        for (int wy = 214 - h; wy < 200; wy += 8)
            for (int wx = x + 3; wx < x + w - 3; wx += 6)
                if (rng.chance(0.15)) img.rect(wx, wy, 3, 4, rng.chance(0.5) ? brown : dark_brown);
        x += w + rng.range(0, 4);
    }
    // A puddled street.
    img.rect(0, 210, 320, 30, ink);
    for (int i = 0; i < 12; ++i) {
        int px = rng.range(0, 300);
        img.rect(px, rng.range(214, 236), rng.range(10, 30), 1, dark_slate);
    }
    return img.scaled(2);
}

Image background_holy_evil() {  // stage 7: heaven on the left, the abyss on the right
    Image img(320, 240);
    Image holy = sky({hex(0xfff6d0), yellow, amber, hex(0xfff6d0)});
    Image evil = sky({ink, hex(0x2a0d1a), dark_red, plum});
    // Each pixel takes the holy or the evil sky depending on its side of the wavy edge x = 160 +
    // 30·sin(0.04 y), which swings from 130 to 190: 160 at y = 0 and about 190 at y = 39.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            double edge = 160 + 30 * std::sin(y * 0.04);
            img.set(x, y, x < edge ? holy.get(x, y) : evil.get(x, y));
        }
    // Rays of light on the holy side.
    for (int k = 0; k < 7; ++k) {
        double a = 0.2 + k * 0.2;
        // Seven rays fan out from (40, −10) at angles from 0.2 to 1.4 rad, sampled every 0.5 pixel
        // over a length of 200; light is blended in only left of x = 140.
        for (double t = 0; t < 200; t += 0.5) {
            int px = int(40 + std::cos(a) * t), py = int(-10 + std::sin(a) * t);
            if (px < 140) img.blend(px, py, hex(0xffffff, 90));
        }
    }
    cloud(img, 10, 190, 70, white, sand);
    cloud(img, 50, 150, 50, white, sand);
    // A halo and wings, and opposite them horns.
    img.ring(70, 70, 18, 2, white);
    img.ellipse(50, 100, 14, 6, hex(0xffffff, 200));
    img.ellipse(90, 100, 14, 6, hex(0xffffff, 200));
    img.poly({{230, 60}, {246, 20}, {244, 64}}, dark_red);
    img.poly({{282, 60}, {266, 20}, {268, 64}}, dark_red);
    img.disc(256, 82, 4, hot_pink);
    img.disc(256, 82, 2, yellow);
    stars(img, 40, 239, 77, hot_pink);
    // The seam goes on last, after the stars, as a white pixel with a hot-pink one to its right,
    // using the same edge formula.
    for (int y = 0; y < 240; ++y) {
        int edge = int(160 + 30 * std::sin(y * 0.04));
        img.set(edge, y, white);
        img.set(edge + 1, y, hot_pink);
    }
    // A dark tablet hung over the middle of the top, where the remaining time is shown: its
    // face (x 144-186, y 19-39 here) stays dark enough for the white time at full light.
    // Its halves follow the stage: dusk gold on the left, blood red on the right.
    img.line(141, 0, 141, 14, amber);
    img.line(189, 0, 189, 14, hot_pink);
    img.rect(136, 14, 58, 31, ink);
    // The face fills x 138–191, y 16–42: left of 165 a 50% dither of two dark tones, and to the
    // right a solid dark red.
    for (int y = 16; y < 43; ++y)
        for (int x = 138; x < 192; ++x)
            img.set(x, y, x < 165 ? (dither(x, y, 0.5) ? night : hex(0x2a2030)) : hex(0x2a0d1a));
    img.frame(136, 14, 58, 31, ink);
    // The amber inner frame is then recoloured hot pink along the right half's top, bottom and
    // right sides.
    img.frame(137, 15, 56, 29, amber);
    img.rect(165, 15, 28, 1, hot_pink);
    img.rect(165, 43, 28, 1, hot_pink);
    img.rect(192, 15, 1, 29, hot_pink);
    img.disc(140.5, 29.5, 1.5, yellow);
    img.disc(189.5, 29.5, 1.5, pink);
    return img.scaled(2);
}

Image background_old() {  // stage 8: the old normal, an evening of an older game
    Image img = sky({hex(0x3a2a5a), plum, magenta, pink, amber}, 0, 180);
    // The sun is centred on row 170, and its lower part is later hidden by the mountains and
    // ground.
    img.disc(160, 170, 40, hex(0xfee761, 255));
    // Pink bands every 6 rows from 150 to 204, drawn after the sun, cut through it.
    for (int y = 150; y < 210; y += 6) img.rect(0, y, 320, 2, pink);
    // Blocky mountains in steps.
    for (int k = 0; k < 6; ++k) {
        // Six stepped mountains 60 wide, centred every 60 pixels from x = 20, with heights of 40,
        // 54 and 68 repeating by k % 3. Each 8-row step narrows by s; e.g. k = 1 has steps at s =
        // 0 to 48, the top one 12 wide.
        int cx = 20 + k * 60, w = 60, h = 40 + (k % 3) * 14;
        for (int s = 0; s < h; s += 8)
            img.rect(cx - w / 2 + s / 2, 200 - s - 8, w - s, 8, k % 2 ? plum : hex(0x4a2a5a));
    }
    img.rect(0, 200, 320, 40, deep_brown);
    // Dark notches every 16 pixels along the ground line; the checker below alternates 8 × 8
    // squares by the parity of x/8 + y/8 from row 212 down.
    for (int x = 0; x < 320; x += 16) img.rect(x, 200, 8, 4, dark_brown);
    // A chequered ground line of a classic arcade game.
    for (int x = 0; x < 320; x += 8)
        for (int y = 212; y < 240; y += 8)
            if (((x + y) / 8) % 2) img.rect(x, y, 8, 8, hex(0x4e2a24));
    return img.scaled(2);
}

Image jump_pad() {
    Image img(32, 32);
    // A spring pad on its base: red top plate, coiled spring, yellow arrow.
    img.rect(4, 26, 24, 6, slate);
    img.rect(4, 26, 24, 1, light_grey);
    img.frame(4, 26, 24, 6, ink);
    // Four spring bars at y = 16, 19, 22 and 25 alternate between 14 and 10 wide, so the coil
    // zigzags between the plate and the base.
    for (int i = 0; i < 4; ++i) {
        int y = 16 + i * 3;
        img.rect(9 + (i % 2) * 2, y, 14 - (i % 2) * 4, 2, light_grey);
        img.rect(9 + (i % 2) * 2, y + 1, 14 - (i % 2) * 4, 1, grey);
    }
    // The red top plate covers rows 11 to 15, above the spring.
    img.rect(3, 11, 26, 5, red);
    img.rect(3, 11, 26, 1, pink);
    img.rect(3, 15, 26, 1, dark_red);
    img.frame(3, 11, 26, 5, ink);
    // An upward arrow with its tip at (16, 1) and its shaft ending at row 10 on the plate, edged
    // amber on the right and white on the left.
    img.poly({{16, 1}, {23, 8}, {19, 8}, {19, 10}, {13, 10}, {13, 8}, {9, 8}}, yellow);
    img.line(16, 1, 23, 8, amber);
    img.line(16, 1, 9, 8, white);
    return img;
}

Image area_frame() {
    Image img(32, 32);
    // A gold dashed border with corner gems: it frames the white (bonus) and grey (penalty)
    // squares alike.
    img.frame(0, 0, 32, 32, ink);
    // Three nested frames: ink outside, then amber, then dark brown.
    img.frame(1, 1, 30, 30, amber);
    img.frame(2, 2, 28, 28, dark_brown);
    // Yellow 3-pixel dashes at 4, 10, 16 and 22 along each side of the amber ring.
    for (int i = 4; i < 28; i += 6) {
        img.rect(i, 1, 3, 1, yellow);
        img.rect(i, 30, 3, 1, yellow);
        img.rect(1, i, 1, 3, yellow);
        img.rect(30, i, 1, 3, yellow);
    }
    // Gems at (1, 1), (27, 1), (1, 27) and (27, 27), chosen by k % 2 and k / 2, each a 4 × 4 ink
    // square with a cyan centre and a white glint, covering the frame corners.
    for (int k = 0; k < 4; ++k) {
        int x = (k % 2) ? 27 : 1, y = (k / 2) ? 27 : 1;
        img.rect(x, y, 4, 4, ink);
        img.rect(x + 1, y + 1, 2, 2, cyan);
        img.set(x + 1, y + 1, white);
    }
    return img;
}

Image petal() {
    // Drawn additively, stretched over 32 x 32: a pink petal (clear pixels add nothing).
    Image img(16, 16);
    // The inner, lighter shape lies inside the outer one and leaves a darker rim; the vein and the
    // glint go on top.
    img.poly({{8, 1}, {12, 4}, {14, 9}, {11, 14}, {8, 12}, {5, 14}, {2, 9}, {4, 4}}, hex(0xd04a78));
    img.poly({{8, 3}, {11, 6}, {12, 9}, {9, 11}, {8, 9}, {7, 11}, {4, 9}, {5, 6}}, hex(0xf080a8));
    img.line(8, 4, 8, 9, hex(0xffc0d8));
    img.set(6, 5, hex(0xffe0ec));
    return img;
}

Image snowflake() {
    // White arms run along row 3 and column 3 with soft tips at their ends; the diagonals are
    // white next to the centre and soft one pixel further out.
    Image img(7, 7);
    Rgba c = white, soft = hex(0xa8d8ff, 200);
    img.set(3, 0, soft);
    img.set(3, 6, soft);
    img.set(0, 3, soft);
    img.set(6, 3, soft);
    for (int i = 1; i < 6; ++i) {
        img.set(3, i, c);
        img.set(i, 3, c);
    }
    img.set(1, 1, soft);
    img.set(5, 5, soft);
    img.set(1, 5, soft);
    img.set(5, 1, soft);
    img.set(2, 2, c);
    img.set(4, 4, c);
    img.set(2, 4, c);
    img.set(4, 2, c);
    return img;
}

}  // namespace

Image tile_sheet() {
    // Eight 32 × 32 cells side by side make 256 × 32, and a cell's index is its x / 32 on the
    // sheet, which block_image relies on. No stage in block_image uses cell 0 (grass) or cell 4
    // (stone).
    Image sheet(256, 32);
    Image cells[8] = {grass_block(),
                      wood_block(),
                      paper_block(),
                      dark_crystal(hex(0x3a2458), magenta, hex(0xff7af0), hex(0x1c1030), 3),
                      stone_block(),
                      rain_metal(),
                      dark_crystal(hex(0x3a1420), red, hex(0xff5060), hex(0x1a0810), 6),
                      ice_block()};
    for (int i = 0; i < 8; ++i) sheet.blit(cells[i], i * 32, 0);
    return sheet;
}

Image block_image(int stage) {
    // Stages 0, 7 and 8 have their own images outside the sheet.
    switch (stage) {
        case 0:
            return flower_scaffold();
        case 7:
            return machine_chip();
        case 8:
            return retro_brick();
        default: {
            // Maps each stage to a sheet cell, e.g. stage 4 to cell 7 (ice) and stage 6 to cell 6
            // (red crystal). Entries 7 and 8 are never read, because those stages return above.
            // Each call rebuilds the whole sheet to cut out one cell.
            static const int cell[9] = {0, 1, 2, 3, 7, 5, 6, 0, 0};
            return tile_sheet().sub(cell[stage] * 32, 0, 32, 32);
        }
    }
}

Image stage_background(int stage) {
    switch (stage) {
        case 0:
            return background_normal();
        case 1:
            return background_room();
        case 2:
            return background_document();
        case 3:
            return background_darkness(false);
        case 4:
            return background_bubbles();
        case 5:
            return background_rain();
        case 6:
            return background_darkness(true);
        case 7:
            return background_holy_evil();
        // Stage 8 and any other value get the old-style background.
        default:
            return background_old();
    }
}

Image jump_pad_image() {
    // Gives callers outside this file access to the file-local drawing.
    return jump_pad();
}
Image area_frame_image() {
    return area_frame();
}

void make_stage_art(Out& out) {
    // Writes the tile sheet, the three stages' own block images, the jump pad and the frame, then
    // one background for each stage from 0 to 8 named by its number, and finally the petal and the
    // snowflake.
    out.png("画像/set1.png", tile_sheet());
    out.png("画像/仕掛け/花足場.png", flower_scaffold());
    out.png("画像/仕掛け/ブロック.png", retro_brick());
    out.png("画像/仕掛け/machine_chip.png", machine_chip());
    out.png("画像/仕掛け/ジャンプ台.png", jump_pad());
    out.png("画像/仕掛け/回復エリア枠.png", area_frame());
    for (int s = 0; s < 9; ++s)
        out.png("画像/背景/背景" + std::to_string(s) + ".png", stage_background(s));
    out.png("画像/sakura.png", petal());
    out.png("画像/snow.png", snowflake());
}

}  // namespace gf
