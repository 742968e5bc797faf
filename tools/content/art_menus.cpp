// Menu pictures: the title background, the logos, the panel, the white image and the stage
// cards (miniatures drawn from the stage files) with the back card.
#include <algorithm>

#include "content.h"

namespace gf {

using namespace pal;

namespace {

// Lettering in the game's pixel style: crisp glyphs with a vertical two-colour gradient, a
// dark outline, a coloured rim and a drop shadow, doubled. Without a font: a plain plate.
Image lettering(const std::string& text, int size, Rgba top, Rgba bottom, Rgba rim, int scale = 2,
                bool bold = true, bool proportional = false) {
    Image mask = text_mask(text, size, false, bold, proportional);
    if (mask.w == 0) {
        Image plate(size * 4, size + 8, with_alpha(night, 200));
        plate.frame(0, 0, plate.w, plate.h, rim);
        return plate.scaled(scale);
    }
    int pad = 4;
    Image img(mask.w + 2 * pad, mask.h + 2 * pad);
    for (int y = 0; y < mask.h; ++y)
        for (int x = 0; x < mask.w; ++x)
            if (mask.get(x, y).a >= 128) {
                double t = double(y) / std::max(1, mask.h - 1);
                Rgba c = mix(top, bottom, t);
                if (dither(x, y, t * 0.3)) c = mix(c, bottom, 0.3);
                img.set(x + pad, y + pad, c);
            }
    img.outline(ink, true);
    img.outline(rim, false);
    // Drop shadow.
    Image shadow(img.w, img.h);
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (img.get(x, y).a) shadow.set(x + 1, y + 1, with_alpha(ink, 200));
    shadow.blit(img, 0, 0);
    return shadow.scaled(scale);
}

void sparkle(Image& img, int x, int y, int r, Rgba c) {
    img.line(x - r, y, x + r, y, c);
    img.line(x, y - r, x, y + r, c);
    img.set(x, y, white);
    if (r > 2) {
        img.set(x - 1, y - 1, with_alpha(c, 160));
        img.set(x + 1, y + 1, with_alpha(c, 160));
        img.set(x + 1, y - 1, with_alpha(c, 160));
        img.set(x - 1, y + 1, with_alpha(c, 160));
    }
}

Image title_logo() {
    // "Glimmerfray": drawn at 0.7 at (456, 100), so kept within 520 pixels across.
    Image word = lettering("Glimmerfray", 44, hex(0xfff6b0), orange, hex(0x8a2a6a), 2, true, true);
    if (word.w > 480)
        word = lettering("Glimmerfray", 36, hex(0xfff6b0), orange, hex(0x8a2a6a), 2, true, true);
    Image img(std::max(word.w + 24, 100), word.h + 30);
    // A ribbon under the word, with a gem in its middle: the glimmer.
    int rw = word.w - 60, rx = (img.w - rw) / 2, ry = img.h - 22;
    img.poly({{double(rx - 18), double(ry)},
              {double(rx), double(ry)},
              {double(rx), double(ry + 14)},
              {double(rx - 18), double(ry + 14)},
              {double(rx - 9), double(ry + 7)}},
             dark_red);
    img.poly({{double(rx + rw + 18), double(ry)},
              {double(rx + rw), double(ry)},
              {double(rx + rw), double(ry + 14)},
              {double(rx + rw + 18), double(ry + 14)},
              {double(rx + rw + 9), double(ry + 7)}},
             dark_red);
    img.rect(rx, ry - 2, rw, 14, red);
    img.rect(rx, ry - 2, rw, 2, pink);
    img.frame(rx, ry - 2, rw, 14, ink);
    img.blit(word, (img.w - word.w) / 2, 2);
    int gx = img.w / 2, gy = ry + 5;
    img.poly({{double(gx), double(gy - 9)},
              {double(gx + 9), double(gy)},
              {double(gx), double(gy + 9)},
              {double(gx - 9), double(gy)}},
             ink);
    img.poly({{double(gx), double(gy - 7)},
              {double(gx + 7), double(gy)},
              {double(gx), double(gy + 7)},
              {double(gx - 7), double(gy)}},
             cyan);
    img.poly({{double(gx), double(gy - 7)}, {double(gx + 7), double(gy)}, {double(gx), double(gy)}},
             white);
    img.poly({{double(gx - 7), double(gy)}, {double(gx), double(gy + 7)}, {double(gx), double(gy)}},
             blue);
    sparkle(img, 20, 12, 6, yellow);
    sparkle(img, img.w - 26, 8, 8, white);
    sparkle(img, img.w - 60, word.h - 6, 4, cyan);
    sparkle(img, 56, word.h, 3, pink);
    return img;
}

Image heading(const std::string& text, Rgba top, Rgba bottom, Rgba rim, int size = 22) {
    Image word = lettering(text, size, top, bottom, rim, 2);
    Image img(word.w + 40, word.h + 8);
    // A bar behind the heading with pointed ends.
    int y0 = word.h / 2 - 8, h = 20;
    img.poly({{0, double(y0 + h / 2)},
              {14, double(y0)},
              {double(img.w - 14), double(y0)},
              {double(img.w), double(y0 + h / 2)},
              {double(img.w - 14), double(y0 + h)},
              {14, double(y0 + h)}},
             with_alpha(night, 220));
    img.rect(14, y0, img.w - 28, 1, rim);
    img.rect(14, y0 + h - 1, img.w - 28, 1, rim);
    img.blit(word, 20, 2);
    return img;
}

// The entry screen's heading, with the keyboard's join keys of players 3 and 4 under it:
// a 3P tag by an A key and a 4P tag by a period key (players 1 and 2 join with their pads).
Image entry_heading() {
    Image head = heading("エントリー設定", white, hex(0xa3e07a), dark_green);
    Image keys(64, 16);
    auto tag = [&keys](int x, const char* label, Rgba colour) {
        keys.rect(x, 3, 11, 9, colour);
        keys.rect(x, 3, 11, 1, mix(colour, white, 0.5));
        tiny_text(keys, x + 2, 5, label, ink);
    };
    auto key = [&keys](int x) {
        keys.rect(x, 1, 13, 13, light_grey);
        keys.rect(x + 1, 12, 11, 2, grey);
        keys.rect(x + 1, 1, 11, 1, white);
        keys.frame(x, 1, 13, 13, ink);
    };
    tag(0, "3P", green);
    key(13);
    tiny_text(keys, 18, 4, "A", ink);
    tag(36, "4P", amber);
    key(49);
    keys.rect(55, 9, 2, 2, ink);  // the period
    Image big = keys.scaled(2);
    Image img(std::max(head.w, big.w), head.h + 2 + big.h);
    img.blit(head, (img.w - head.w) / 2, 0);
    img.blit(big, (img.w - big.w) / 2, head.h + 2);
    return img;
}

Image title_background() {
    Image img(320, 240);
    dither_gradient(img, 0, 140, {hex(0x1a1030), night, plum, magenta, pink, amber});
    Rng rng(900);
    for (int i = 0; i < 70; ++i) {
        int x = rng.range(0, 319), y = rng.range(0, 90);
        img.set(x, y, rng.chance(0.3) ? yellow : white);
    }
    // Far floating islands.
    auto island = [&](int cx, int cy, int w, Rgba top, Rgba body) {
        img.ellipse(cx, cy, w, 5, top);
        img.poly({{double(cx - w), double(cy)},
                  {double(cx + w), double(cy)},
                  {double(cx + w / 3), double(cy + w)},
                  {double(cx - w / 4), double(cy + w * 0.8)}},
                 body);
        img.ellipse(cx, cy - 1, w - 2, 3, green);
    };
    // The logo is drawn over x 155-300, y 28-68 of this picture: no island there, so none
    // shows between its letters.
    island(60, 70, 22, mid_green, hex(0x4a2a5a));
    island(282, 100, 16, mid_green, hex(0x4a2a5a));
    island(170, 100, 12, mid_green, hex(0x5a3a6a));
    // Sun glow on the horizon.
    img.disc(160, 142, 40, hex(0xfee761, 120));
    img.disc(160, 142, 26, hex(0xfff6b0, 200));
    // Ground: a grassy ridge where the title character walks (y 139 here, 278 on screen).
    img.rect(0, 139, 320, 101, hex(0x3a2458));
    img.rect(0, 139, 320, 3, green);
    img.rect(0, 142, 320, 2, mid_green);
    for (int x = 0; x < 320; x += 2) img.set(x, 144, dark_green);
    dither_gradient(img, 146, 240, {hex(0x3a2458), hex(0x2a1a44), hex(0x1a1030)});
    // Crystals glinting in the ground: the glimmer.
    for (int i = 0; i < 24; ++i) {
        int x = rng.range(4, 316), y = rng.range(152, 234);
        Rgba c = i % 3 == 0 ? cyan : i % 3 == 1 ? pink : yellow;
        img.poly({{double(x), double(y - 4)},
                  {double(x + 2), double(y)},
                  {double(x), double(y + 4)},
                  {double(x - 2), double(y)}},
                 with_alpha(c, 200));
        img.set(x, y - 1, white);
    }
    for (int i = 0; i < 18; ++i)
        sparkle(img, rng.range(0, 319), rng.range(0, 120), rng.range(1, 3), white);
    return img.scaled(2);
}

Image panel() {
    // Stretched over (20, 20) - (620, 460) and drawn translucent.
    Image img(300, 220);
    img.poly({{4, 0}, {296, 0}, {300, 4}, {300, 216}, {296, 220}, {4, 220}, {0, 216}, {0, 4}}, ink);
    img.poly({{5, 1}, {295, 1}, {299, 5}, {299, 215}, {295, 219}, {5, 219}, {1, 215}, {1, 5}},
             hex(0x8b9bb4));
    img.poly({{6, 3}, {294, 3}, {297, 6}, {297, 214}, {294, 217}, {6, 217}, {3, 214}, {3, 6}},
             navy_blue);
    // A flat, nearly black face, so that the finish screen's result lines stand on the
    // calmest, darkest ground the panel can give (it is drawn at 120 of 255 there); only
    // the top and bottom edges shade into navy.
    for (int y = 5; y < 215; ++y)
        for (int x = 5; x < 295; ++x) {
            double edge = std::max(0.0, 1.0 - std::min(y - 5, 214 - y) / 14.0);
            img.set(x, y, dither(x, y, edge) ? hex(0x1c2a5a) : hex(0x0e1022));
        }
    img.rect(8, 6, 284, 1, hex(0x4a6ab0));
    for (int k = 0; k < 4; ++k) {
        int x = (k % 2) ? 290 : 6, y = (k / 2) ? 210 : 6;
        img.rect(x, y, 4, 4, amber);
        img.set(x + 1, y + 1, yellow);
    }
    return img.scaled(2);
}

Image stage_card(int stage, const StageMap& map) {
    // The stage as a miniature, 12 pixels to a cell (240 x 180), in a frame at the top of the
    // 290 x 220 card; the number and the name sit on a plate below it, covering nothing.
    constexpr int kCell = 12, kMapX = 25, kMapY = 6;
    Image card(290, 220, ink);
    dither_gradient(card, 5, 215, {hex(0x1a1030), night});
    Image bg = stage_background(stage).resized_box(20 * kCell, 15 * kCell);
    bg.multiply(0.6);
    card.blit(bg, kMapX, kMapY);
    Image block = block_image(stage).resized_box(kCell, kCell);
    Image pad = jump_pad_image().resized_box(kCell, kCell);
    Image frame = area_frame_image().resized_box(kCell, kCell);
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 20; ++c) {
            int x = kMapX + c * kCell, y = kMapY + r * kCell, v = map.cell[r][c];
            if (v == 1) card.blit(block, x, y);
            if (v == 2) card.blit(pad, x, y);
            if (v == 3 || v == 4) {
                card.rect(x, y, kCell, kCell,
                          v == 3 ? Rgba(255, 255, 255, 200) : Rgba(100, 100, 100, 200));
                card.blit(frame, x, y);
            }
            if (v == 5) {  // weapon spawns: a little glint
                int m = kCell / 2;
                card.set(x + m, y + m - 2, yellow);
                card.set(x + m, y + m + 2, yellow);
                card.set(x + m - 2, y + m, yellow);
                card.set(x + m + 2, y + m, yellow);
                card.set(x + m, y + m, white);
            }
        }
    card.frame(kMapX - 1, kMapY - 1, 20 * kCell + 2, 15 * kCell + 2, amber);
    // Frame and the plate with the stage's number and name.
    card.frame(0, 0, 290, 220, ink);
    card.frame(1, 1, 288, 218, amber);
    card.frame(2, 2, 286, 216, dark_brown);
    card.frame(3, 3, 284, 214, yellow);
    card.frame(4, 4, 282, 212, ink);
    int py = kMapY + 15 * kCell + 3, ph = 214 - py;
    card.rect(5, py, 280, ph, with_alpha(ink, 230));
    card.rect(5, py, 280, 1, amber);
    std::string num = std::to_string(stage + 1);
    tiny_text(card, 12, py + (ph - 15) / 2 + 1, num, yellow, 3);
    Image name = text_mask(kStageNames[stage], 16, true);
    int nx = 40 + std::max(0, (240 - name.w) / 2), ny = py + (ph - name.h) / 2 + 1;
    for (int y = 0; y < name.h; ++y)
        for (int x = 0; x < name.w; ++x)
            if (name.get(x, y).a) card.blend(nx + x, ny + y, with_alpha(white, name.get(x, y).a));
    if (!map.ok) {
        card.rect(kMapX, kMapY + 80, 20 * kCell, 20, with_alpha(red, 200));
    }
    return card;
}

Image back_card() {
    Image card(290, 220, ink);
    dither_gradient(card, 5, 215, {night, dark_slate, night});
    card.frame(0, 0, 290, 220, ink);
    card.frame(1, 1, 288, 218, grey);
    card.frame(2, 2, 286, 216, dark_slate);
    card.frame(3, 3, 284, 214, light_grey);
    card.frame(4, 4, 282, 212, ink);
    // A big arrow pointing back.
    Image arrow(60, 40);
    arrow.poly({{0, 20}, {22, 0}, {22, 12}, {58, 12}, {58, 28}, {22, 28}, {22, 40}}, amber);
    arrow.poly({{0, 20}, {22, 0}, {22, 12}, {58, 12}, {58, 16}, {22, 16}}, yellow);
    arrow.outline(ink);
    Image big = arrow.scaled(2);
    card.blit(big, 145 - big.w / 2, 36);
    Image word = lettering("戻る", 24, white, light_grey, dark_slate, 2);
    card.blit(word, 145 - word.w / 2, 130);
    return card;
}

}  // namespace

Image battle_preview(int stage, const StageMap& map) {
    // The stage as the battle draws it: the background at tint 90, the blocks,
    // pads and score areas, with the weapons at the spawn cells, for checking a layout.
    Image img = stage_background(stage);
    img.multiply(90.0 / 255.0);
    Image block = block_image(stage), pad = jump_pad_image(), frame = area_frame_image();
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 20; ++c) {
            int x = c * 32, y = r * 32, v = map.cell[r][c];
            if (v == 1) img.blit(block, x, y);
            if (v == 2) img.blit(pad, x, y);
            if (v == 3 || v == 4) {
                img.rect(x, y, 32, 32,
                         v == 3 ? Rgba(255, 255, 255, 200) : Rgba(100, 100, 100, 200));
                img.blit(frame, x, y);
            }
            if (v == 5) {
                Image w = weapon_image((r * 20 + c) % 6);
                img.blit(w, x + 16 - w.w / 2, y + 16 - w.h / 2);
            }
        }
    return img;
}

void make_menus(Out& out) {
    out.png("画像/背景/トップ画面.png", title_background());
    out.png("画像/背景/真っ白.png", Image(640, 480, white));
    out.png("画像/ウィンドウ.png", panel());
    out.png("画像/ロゴ/ロゴ.png", title_logo());
    out.png("画像/ロゴ/オプション.png", heading("オプション", white, hex(0x9fe0f8), navy_blue));
    out.png("画像/ロゴ/決定ボタンを押してください.png",
            heading("決定ボタンを押してください", hex(0xfff6b0), amber, dark_red, 18));
    out.png("画像/ロゴ/ステージセレクト.png",
            heading("ステージセレクト", white, hex(0xffc8d4), plum));
    out.png("画像/ロゴ/エントリー設定.png", entry_heading());
    out.png("画像/ロゴ/ネットワーク接続中.png",
            heading("ネットワーク接続中", cyan, blue, navy_blue, 14));
    for (int s = 0; s < 9; ++s)
        out.png("画像/ステージスクショ/SS" + std::to_string(s + 1) + ".png",
                stage_card(s, read_stage(out.stages, s)));
    out.png("画像/ステージスクショ/戻る.png", back_card());
}

}  // namespace gf
