// The content check: every picture, sound effect, tune and stage file that the game loads is
// in the run directory, decodes, and has what the game relies on. It reads the files with
// the libraries directly (libpng, SDL_LoadWAV, vorbisfile), not with the game's loaders.
//
// This file is compiled with CP932 execution strings: every UTF-8 path is a u8 literal.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string u8s(const char8_t* s) {
    return std::string(reinterpret_cast<const char*>(s));
}

std::filesystem::path run_path(const std::string& rel_utf8) {
    return std::filesystem::path(GF_RUN_DIR) / std::filesystem::u8path(rel_utf8);
}

struct Png {
    bool ok = false;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};

Png read_png(const std::string& rel) {
    Png out;
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    std::string path = run_path(rel).string();
    if (!png_image_begin_read_from_file(&img, path.c_str())) return out;
    img.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(img));
    if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) {
        png_image_free(&img);
        return out;
    }
    out.ok = true;
    out.w = int(img.width);
    out.h = int(img.height);
    return out;
}

// Every single image that the game loads (the sheets are checked on their own below).
const char8_t* const kImages[] = {
    u8"画像/武器/武器0.png",
    u8"画像/武器/武器1.png",
    u8"画像/武器/武器2.png",
    u8"画像/武器/武器3.png",
    u8"画像/武器/武器4.png",
    u8"画像/武器/武器5.png",
    u8"画像/武器/武器シャボン.png",
    u8"画像/武器/武器シャボン2.png",
    u8"画像/enemy1.png",
    u8"画像/雑魚キャラ 一号.png",
    u8"画像/雑魚キャラ 一号 （風）.png",
    u8"画像/仕掛け/ジャンプ台.png",
    u8"画像/仕掛け/花足場.png",
    u8"画像/仕掛け/ブロック.png",
    u8"画像/仕掛け/machine_chip.png",
    u8"画像/仕掛け/回復エリア枠.png",
    u8"画像/光00.png",
    u8"画像/爆発.png",
    u8"画像/背景/背景0.png",
    u8"画像/背景/背景1.png",
    u8"画像/背景/背景2.png",
    u8"画像/背景/背景3.png",
    u8"画像/背景/背景4.png",
    u8"画像/背景/背景5.png",
    u8"画像/背景/背景6.png",
    u8"画像/背景/背景7.png",
    u8"画像/背景/背景8.png",
    u8"画像/snow.png",
    u8"画像/sakura.png",
    u8"画像/ステージスクショ/SS1.png",
    u8"画像/ステージスクショ/SS2.png",
    u8"画像/ステージスクショ/SS3.png",
    u8"画像/ステージスクショ/SS4.png",
    u8"画像/ステージスクショ/SS5.png",
    u8"画像/ステージスクショ/SS6.png",
    u8"画像/ステージスクショ/SS7.png",
    u8"画像/ステージスクショ/SS8.png",
    u8"画像/ステージスクショ/SS9.png",
    u8"画像/ステージスクショ/戻る.png",
    u8"画像/背景/トップ画面.png",
    u8"画像/ロゴ/ロゴ.png",
    u8"画像/ロゴ/オプション.png",
    u8"画像/ロゴ/決定ボタンを押してください.png",
    u8"画像/ロゴ/ステージセレクト.png",
    u8"画像/ロゴ/エントリー設定.png",
    u8"画像/ロゴ/ネットワーク接続中.png",
    u8"画像/ウィンドウ.png",
    u8"画像/背景/真っ白.png",
    u8"画像/ziz.png",
    u8"画像/dav.png",
    u8"画像/vez.png",
    u8"画像/旅人さん.png",
    u8"画像/キャラ/プレイヤー表記１P.png",
    u8"画像/キャラ/プレイヤー表記２P.png",
    u8"画像/キャラ/プレイヤー表記３P.png",
    u8"画像/キャラ/プレイヤー表記４P.png",
    u8"画像/アイテム/無敵.png",
    u8"画像/アイテム/全武器発射.png",
    u8"画像/アイテム/1UP.png",
    u8"画像/アイテム/アイテムシャボン.png",
    u8"画像/矢印.png",
};

const char8_t* const kSheets[] = {u8"画像/キャラ/ziz.png", u8"画像/キャラ/dav.png",
                                  u8"画像/キャラ/vez.png", u8"画像/キャラ/旅人.png"};

const char8_t* const kSounds[] = {u8"SE/1up.wav",      u8"SE/落下.wav",         u8"SE/Cancel.wav",
                                  u8"SE/Select.wav",   u8"SE/Enter.wav",        u8"SE/Damage.wav",
                                  u8"SE/確定音.wav",   u8"SE/フィニッシュ.wav", u8"SE/無敵.wav",
                                  u8"SE/戦闘終了.wav", u8"SE/爆発.wav",         u8"SE/刺す.wav"};

const char8_t* const kStageNames[9] = {
    u8"ノーマル",       u8"TOVA部屋", u8"新しいテキスト ドキュメント",
    u8"darkness FORM",  u8"ばぶりあ", u8"ジャンプだお",
    u8"darkness FORM2", u8"聖邪",     u8"旧ノーマル"};

const int kLoopMs[9] = {0, 23800, 6300, 5233, 11000, 5570, 0, 0, 12085};

// True when a single pixel of the image is not fully transparent.
bool any_visible(const Png& p) {
    for (size_t i = 3; i < p.rgba.size(); i += 4)
        if (p.rgba[i]) return true;
    return false;
}

TEST(Content, EveryImageDecodes) {
    for (const char8_t* rel : kImages) {
        Png p = read_png(u8s(rel));
        ASSERT_TRUE(p.ok) << u8s(rel);
        EXPECT_GT(p.w, 0);
        EXPECT_GT(p.h, 0);
        EXPECT_TRUE(any_visible(p)) << u8s(rel);
    }
}

TEST(Content, SheetGeometry) {
    // "画像/set1.png": at least 8 cells of 32 x 32 in its top row.
    Png tiles = read_png(u8s(u8"画像/set1.png"));
    ASSERT_TRUE(tiles.ok);
    EXPECT_GE(tiles.w, 8 * 32);
    EXPECT_GE(tiles.h, 32);
    // Each character sheet: at least 8 cells of 20 x 32, each with a figure in it.
    for (const char8_t* rel : kSheets) {
        Png p = read_png(u8s(rel));
        ASSERT_TRUE(p.ok) << u8s(rel);
        EXPECT_GE(p.w, 8 * 20) << u8s(rel);
        EXPECT_GE(p.h, 32) << u8s(rel);
        for (int cell = 0; cell < 8; ++cell) {
            int opaque = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = cell * 20; x < cell * 20 + 20; ++x)
                    opaque += p.rgba[(size_t(y) * p.w + x) * 4 + 3] > 128;
            EXPECT_GT(opaque, 100) << u8s(rel) << " cell " << cell;
        }
    }
}

TEST(Content, SizesForTheirScales) {
    // Drawn at (320, 240) at scale 1 to fill the screen.
    for (int s = 0; s < 9; ++s) {
        Png p = read_png(u8s(u8"画像/背景/背景") + std::to_string(s) + ".png");
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.w, 640);
        EXPECT_EQ(p.h, 480);
    }
    for (const char8_t* rel : {u8"画像/背景/トップ画面.png", u8"画像/背景/真っ白.png"}) {
        Png p = read_png(u8s(rel));
        EXPECT_EQ(p.w, 640);
        EXPECT_EQ(p.h, 480);
    }
    // The explosion is drawn 12 times over the 128-pixel blast square: about 11 pixels.
    Png boom = read_png(u8s(u8"画像/爆発.png"));
    EXPECT_GE(boom.w * 12, 128);
    EXPECT_LE(boom.w, 12);
    EXPECT_LE(boom.h, 12);
    // The spawn glow is drawn up to 59 times: a few pixels only.
    Png glow = read_png(u8s(u8"画像/光00.png"));
    EXPECT_LE(glow.w, 8);
    EXPECT_LE(glow.h, 8);
    // The bubbles turn about the point (16, 20): 32 x 40.
    for (const char8_t* rel : {u8"画像/武器/武器シャボン.png", u8"画像/武器/武器シャボン2.png"}) {
        Png p = read_png(u8s(rel));
        EXPECT_EQ(p.w, 32);
        EXPECT_EQ(p.h, 40);
    }
    // The title logo, drawn at 0.7 centred at x 456, stays on the screen.
    Png logo = read_png(u8s(u8"画像/ロゴ/ロゴ.png"));
    EXPECT_LE(456 + logo.w * 0.7 / 2, 640.0);
    // Every block image is one cell.
    for (const char8_t* rel : {u8"画像/仕掛け/花足場.png", u8"画像/仕掛け/ブロック.png",
                               u8"画像/仕掛け/machine_chip.png", u8"画像/仕掛け/ジャンプ台.png",
                               u8"画像/仕掛け/回復エリア枠.png"}) {
        Png p = read_png(u8s(rel));
        EXPECT_EQ(p.w, 32) << u8s(rel);
        EXPECT_EQ(p.h, 32) << u8s(rel);
    }
}

TEST(Content, EverySoundEffectDecodes) {
    for (const char8_t* rel : kSounds) {
        SDL_AudioSpec spec;
        Uint8* buf = nullptr;
        Uint32 len = 0;
        std::string path = run_path(u8s(rel)).string();
        ASSERT_NE(SDL_LoadWAV(path.c_str(), &spec, &buf, &len), nullptr)
            << u8s(rel) << ": " << SDL_GetError();
        EXPECT_GT(len, 1000u) << u8s(rel);
        double seconds =
            double(len) / (spec.freq * spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8));
        EXPECT_LT(seconds, 3.0) << u8s(rel);
        SDL_FreeWAV(buf);
    }
}

TEST(Content, EveryTuneDecodesAndOutlastsItsLoopStart) {
    std::vector<std::pair<std::string, int>> tunes = {{u8s(u8"sound/メニュー画面.ogg"), 0}};
    for (int s = 0; s < 9; ++s)
        tunes.push_back({u8s(u8"sound/戦闘曲") + std::to_string(s) + ".ogg", kLoopMs[s]});
    for (auto& [rel, loop_ms] : tunes) {
        OggVorbis_File vf;
        std::string path = run_path(rel).string();
        ASSERT_EQ(ov_fopen(path.c_str(), &vf), 0) << rel;
        vorbis_info* vi = ov_info(&vf, -1);
        ASSERT_NE(vi, nullptr);
        long rate = vi->rate;
        ogg_int64_t total = ov_pcm_total(&vf, -1);
        // Decode it whole (the left channel is kept for the seam check).
        std::vector<float> left;
        left.reserve(size_t(total));
        int section = 0;
        for (;;) {
            float** pcm = nullptr;
            long n = ov_read_float(&vf, &pcm, 4096, &section);
            if (n == OV_HOLE) continue;
            ASSERT_GE(n, 0) << rel;
            if (n == 0) break;
            left.insert(left.end(), pcm[0], pcm[0] + n);
        }
        EXPECT_EQ(ogg_int64_t(left.size()), total) << rel;
        ov_clear(&vf);
        double seconds = double(total) / double(rate);
        EXPECT_LE(seconds, 60.0) << rel;
        EXPECT_GE(seconds, 10.0) << rel;
        // The loop start, in samples as the game places it, lies inside the tune with a loop
        // of some length after it.
        ogg_int64_t loop = ogg_int64_t(rate) * loop_ms / 1000;
        EXPECT_GT(total, loop + rate * 5) << rel;
        // The seam: going from the last sample back to the loop start jumps no further than
        // the tune itself does from one sample to the next, and there is sound on both sides
        // of it (no gap of silence, the intro is exactly as long as the loop start).
        if (left.size() < size_t(rate)) continue;
        float step = 0;
        for (size_t i = 1; i < left.size(); ++i)
            step = std::max(step, std::fabs(left[i] - left[i - 1]));
        EXPECT_LE(std::fabs(left[size_t(loop)] - left.back()), step) << rel;
        auto rms = [&](size_t a, size_t b) {
            double e = 0;
            for (size_t i = a; i < b; ++i) e += double(left[i]) * left[i];
            return std::sqrt(e / double(b - a));
        };
        size_t w = size_t(rate / 10);
        EXPECT_GT(rms(left.size() - w, left.size()), 0.01) << rel;
        EXPECT_GT(rms(size_t(loop), size_t(loop) + w), 0.01) << rel;
    }
}

// ---- stage files ------------------------------------------------------------------------

struct Stage {
    int cell[15][20] = {};
    bool ok = false;
    std::string error;
    int at(int r, int c) const { return (r < 0 || r >= 15 || c < 0 || c >= 20) ? 0 : cell[r][c]; }
    bool block(int r, int c) const { return at(r, c) == 1; }
};

Stage read_stage(const std::filesystem::path& path) {
    Stage st;
    std::ifstream f(path);
    if (!f) {
        st.error = "cannot open";
        return st;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    std::string tok;
    int n = 0;
    while (ss >> tok) {
        size_t i = (tok[0] == '-' || tok[0] == '+') ? 1 : 0;
        if (i == tok.size() || tok.find_first_not_of("0123456789", i) != std::string::npos) {
            st.error = "not a number: " + tok;
            return st;
        }
        int v = std::stoi(tok);
        if (v < 0 || v > 5) {
            st.error = "unknown cell value " + tok;
            return st;
        }
        if (n < 300) st.cell[n / 20][n % 20] = v;
        ++n;
    }
    if (n != 300) {
        st.error = "holds " + std::to_string(n) + " numbers, not 300";
        return st;
    }
    st.ok = true;
    return st;
}

Stage stage(int s) {
    return read_stage(std::filesystem::path(GF_RUN_DIR) / "Stage" /
                      std::filesystem::u8path(u8s(kStageNames[s]) + ".txt"));
}

// The game's movement figures: jump speed 7 and gravity 0.17 give a rise of
// 7 x 7 / (2 x 0.17) = 144 pixels; a jump pad's 10.5 gives 324.
constexpr double kGravity = 0.17, kJump = 7.0, kPad = 10.5;
const int kJumpRise = int(kJump * kJump / (2 * kGravity));  // 144
const int kPadRise = int(kPad * kPad / (2 * kGravity));     // 324
constexpr int kHalf = 14;                                   // half the player's body

TEST(Stages, FilesHoldExactly300KnownCells) {
    for (int s = 0; s < 9; ++s) {
        Stage st = stage(s);
        EXPECT_TRUE(st.ok) << u8s(kStageNames[s]) << ": " << st.error;
        // The run directory's copy is the file in the repository.
        Stage src = read_stage(std::filesystem::path(GF_SOURCE_DIR) / "stages" /
                               std::filesystem::u8path(u8s(kStageNames[s]) + ".txt"));
        ASSERT_TRUE(src.ok) << u8s(kStageNames[s]);
        EXPECT_EQ(std::memcmp(st.cell, src.cell, sizeof st.cell), 0) << u8s(kStageNames[s]);
    }
    EXPECT_EQ(kJumpRise, 144);
    EXPECT_EQ(kPadRise, 324);
}

TEST(Stages, StagesDifferFromEachOther) {
    for (int a = 0; a < 9; ++a)
        for (int b = a + 1; b < 9; ++b) {
            Stage sa = stage(a), sb = stage(b);
            int differ = 0;
            for (int r = 0; r < 15; ++r)
                for (int c = 0; c < 20; ++c) differ += (sa.cell[r][c] == 1) != (sb.cell[r][c] == 1);
            EXPECT_GT(differ, 20) << u8s(kStageNames[a]) << " and " << u8s(kStageNames[b]);
        }
}

// A player's centre when standing on the block of row rb: its feet on pixel row 32 rb - 1.
int standing_y(int rb) {
    return 32 * rb - 1 - kHalf;
}

// A weapon at the centre of cell (r, c) can be reached: a player standing below it, in its
// column, with nothing solid between, can jump high enough for the weapon to enter his box
// (its top edge is 14 pixels above his centre); or a jump pad below throws him that high.
// With turning gravity (stage 3) a player standing under a ceiling reaches down the same way.
bool spawn_reachable(const Stage& st, int r, int c, bool turning_gravity, std::string& why) {
    int wy = 32 * r + 16;
    // rs: the free cell a player stands in, from the spawn cell down to the first block.
    for (int rs = r; rs < 15 && !st.block(rs, c); ++rs) {
        for (int dc = -1; dc <= 1; ++dc)
            if (st.at(rs, c + dc) == 2 && st.block(rs + 1, c + dc) &&
                standing_y(rs + 1) - kPadRise - kHalf <= wy) {
                why = "jump pad";
                return true;
            }
        if (st.block(rs + 1, c) && standing_y(rs + 1) - kJumpRise - kHalf <= wy) {
            why = "jump from the floor below";
            return true;
        }
    }
    if (turning_gravity) {
        for (int ra = r; ra >= 0 && !st.block(ra, c); --ra)
            if (st.block(ra - 1, c) && (32 * ra + 1 + kHalf) + kJumpRise + kHalf >= wy) {
                why = "jump from the ceiling above";
                return true;
            }
    }
    return false;
}

TEST(Stages, ReachRuleItself) {
    // A floor in row 10: a weapon 5 rows above it (row 5) is in reach, 6 rows above is not;
    // a pad on the floor throws a player 10 rows high.
    Stage st;
    for (int c = 0; c < 20; ++c) st.cell[10][c] = 1;
    std::string why;
    EXPECT_TRUE(spawn_reachable(st, 9, 4, false, why));
    EXPECT_TRUE(spawn_reachable(st, 5, 4, false, why));
    EXPECT_FALSE(spawn_reachable(st, 4, 4, false, why));
    st.cell[9][5] = 2;
    EXPECT_TRUE(spawn_reachable(st, 0, 4, false, why));
    EXPECT_EQ(why, "jump pad");
    // A block between the weapon and the floor hides it from the floor: the block itself is
    // then the floor to jump from.
    st.cell[7][12] = 1;
    EXPECT_TRUE(spawn_reachable(st, 2, 12, false, why));
    EXPECT_FALSE(spawn_reachable(st, 1, 12, false, why));
    // Under a ceiling, only with turning gravity.
    Stage up;
    for (int c = 0; c < 20; ++c) up.cell[2][c] = 1;
    EXPECT_FALSE(spawn_reachable(up, 6, 3, false, why));
    EXPECT_TRUE(spawn_reachable(up, 6, 3, true, why));
    EXPECT_FALSE(spawn_reachable(up, 8, 3, true, why));
}

TEST(Stages, WeaponSpawnsAreReachableAndFewerThanTheSlots) {
    for (int s = 0; s < 9; ++s) {
        Stage st = stage(s);
        ASSERT_TRUE(st.ok);
        int spawns = 0;
        for (int r = 0; r < 15; ++r)
            for (int c = 0; c < 20; ++c)
                if (st.cell[r][c] == 5) {
                    ++spawns;
                    std::string why;
                    EXPECT_TRUE(spawn_reachable(st, r, c, s == 3, why))
                        << u8s(kStageNames[s]) << ": spawn cell row " << r << " column " << c
                        << " is out of reach";
                }
        EXPECT_GE(spawns, 4) << u8s(kStageNames[s]);
        EXPECT_LE(spawns, 20) << u8s(kStageNames[s]);
    }
}

// A player who reappears at (320, y) falls straight down (and, with the gravity turned, up):
// his body (columns 9 and 10) is clear of blocks there and meets a block on the way.
TEST(Stages, RespawnedPlayersLandOnSomething) {
    for (int s = 0; s < 9; ++s) {
        Stage st = stage(s);
        int y = s == 2 ? 0 : s == 7 ? 192 : 160;
        int top = (y - kHalf) / 32, bottom = (y + kHalf) / 32;
        for (int r = top; r <= bottom; ++r) {
            for (int c : {9, 10}) {
                EXPECT_FALSE(st.block(r, c)) << u8s(kStageNames[s]) << ": respawn inside a block";
            }
        }
        bool below = false, above = false;
        for (int r = bottom + 1; r < 15; ++r) below |= st.block(r, 9) || st.block(r, 10);
        for (int r = top - 1; r >= 0; --r) above |= st.block(r, 9) || st.block(r, 10);
        EXPECT_TRUE(below) << u8s(kStageNames[s]) << ": nothing below the respawn point";
        if (s == 3) {
            EXPECT_TRUE(above) << u8s(kStageNames[s]) << ": no ceiling above the respawn point";
        }
    }
}

TEST(Stages, TurningGravityHasCeilingsToStandOn) {
    // Stage 3: blocks with free space under them to stand on while the gravity is turned.
    Stage st = stage(3);
    int ceilings = 0, floors = 0;
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 20; ++c) {
            if (st.block(r, c) && r + 1 < 15 && !st.block(r + 1, c)) ++ceilings;
            if (st.block(r, c) && r > 0 && !st.block(r - 1, c)) ++floors;
        }
    EXPECT_GE(ceilings, 20);
    EXPECT_GE(floors, 20);
}

// The cells a player can get to from where he reappears, as a point that moves through
// every cell that is not a block (his body and his jumps only ever reach fewer). Across a
// screen side he wraps in a row whose wrap columns are free: those copy the edge cells
// and are blocks when either edge cell is one.
using Reach = std::array<std::array<bool, 20>, 15>;

Reach reachable_cells(const Stage& st, int respawn_y) {
    Reach seen{};
    std::vector<std::pair<int, int>> todo;
    auto visit = [&](int r, int c) {
        if (r < 0 || r >= 15 || st.block(r, c) || seen[r][c]) return;
        seen[r][c] = true;
        todo.push_back({r, c});
    };
    visit(respawn_y / 32, 320 / 32);
    while (!todo.empty()) {
        auto [r, c] = todo.back();
        todo.pop_back();
        visit(r - 1, c);
        visit(r + 1, c);
        bool wrap_free = !st.block(r, 0) && !st.block(r, 19);
        if (c > 0) visit(r, c - 1);
        if (c < 19) visit(r, c + 1);
        if (c == 0 && wrap_free) visit(r, 19);
        if (c == 19 && wrap_free) visit(r, 0);
    }
    return seen;
}

// With the gravity turned over a player falls up his column: from every cell he can get
// to, the way up must end under a block, or he leaves through the top and never comes back
// (falling out is only ever looked for at the bottom). Returns the first such cell.
bool top_is_closed(const Stage& st, int respawn_y, int& open_r, int& open_c) {
    Reach reach = reachable_cells(st, respawn_y);
    for (int r = 0; r < 15; ++r)
        for (int c = 0; c < 20; ++c) {
            if (!reach[r][c]) continue;
            bool ceiling = false;
            for (int up = r - 1; up >= 0 && !ceiling; --up) ceiling = st.block(up, c);
            if (!ceiling) {
                open_r = r;
                open_c = c;
                return false;
            }
        }
    return true;
}

TEST(Stages, ClosedTopRuleItself) {
    // A room with a floor in row 14 and a ceiling in row 0, reappearing in row 5.
    auto room = [] {
        Stage st;
        for (int c = 0; c < 20; ++c) st.cell[0][c] = st.cell[14][c] = 1;
        return st;
    };
    int r = -1, c = -1;
    Stage closed = room();
    EXPECT_TRUE(top_is_closed(closed, 160, r, c));
    // One gap in the ceiling, anywhere, is a way out.
    Stage gap = room();
    gap.cell[0][15] = 0;
    EXPECT_FALSE(top_is_closed(gap, 160, r, c));
    EXPECT_EQ(c, 15);
    // A gap that nobody can get to is none: a box round columns 14-16 of rows 0-3.
    Stage boxed = gap;
    for (int k = 1; k <= 3; ++k) boxed.cell[k][13] = boxed.cell[k][17] = 1;
    for (int k = 13; k <= 17; ++k) boxed.cell[4][k] = 1;
    EXPECT_TRUE(top_is_closed(boxed, 160, r, c));
    // A box open only at a screen side, with a gap at the other side: the wrap leads there.
    Stage wrapped = room();
    wrapped.cell[0][0] = 0;
    for (int k = 1; k <= 3; ++k) wrapped.cell[k][1] = 1;
    for (int k = 0; k <= 1; ++k) wrapped.cell[4][k] = 1;
    EXPECT_FALSE(top_is_closed(wrapped, 160, r, c));
    EXPECT_EQ(c, 0);
    // ...unless the other side's edge cell in that row is a block, which closes the wrap.
    for (int k = 1; k <= 3; ++k) wrapped.cell[k][19] = 1;
    EXPECT_TRUE(top_is_closed(wrapped, 160, r, c));
}

TEST(Stages, TurningGravityLosesNobodyThroughTheTop) {
    Stage st = stage(3);
    ASSERT_TRUE(st.ok);
    int r = -1, c = -1;
    EXPECT_TRUE(top_is_closed(st, 160, r, c)) << u8s(kStageNames[3]) << ": a player in row " << r
                                              << " column " << c << " falls up out of the screen";
}

// ---- what lies under the remaining time ------------------------------------------------

// The remaining time is white text in the 20-pixel default font: "残り時間" from (290, 40)
// and the minutes and seconds (at most "10:00") from (320, 55). Each line's box, with a
// pixel or two to spare.
struct Box {
    int x0, y0, x1, y1;  // x1 and y1 excluded
};
constexpr Box kClockLines[2] = {{288, 38, 372, 63}, {318, 53, 372, 78}};

bool in_clock(int x, int y) {
    for (const Box& b : kClockLines)
        if (x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1) return true;
    return false;
}

// WCAG relative luminance of an sRGB colour with channels 0-1.
double luminance(double r, double g, double b) {
    auto lin = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

double contrast_with_white(double lum) {
    return 1.05 / (lum + 0.05);
}

// The block image the game draws for a stage.
Png block_png(int s) {
    if (s == 0) return read_png(u8s(u8"画像/仕掛け/花足場.png"));
    if (s == 7) return read_png(u8s(u8"画像/仕掛け/machine_chip.png"));
    if (s == 8) return read_png(u8s(u8"画像/仕掛け/ブロック.png"));
    Png sheet = read_png(u8s(u8"画像/set1.png"));
    Png cell;
    cell.ok = sheet.ok;
    cell.w = cell.h = 32;
    cell.rgba.resize(32 * 32 * 4);
    int col = s == 4 ? 7 : s;
    for (int y = 0; y < 32 && sheet.ok; ++y)
        std::memcpy(&cell.rgba[size_t(y) * 32 * 4],
                    &sheet.rgba[(size_t(y) * sheet.w + col * 32) * 4], 32 * 4);
    return cell;
}

// The lowest contrast between the clock's white and what the battle draws under it: the
// background at its tint (90, or the full light of stage 7), then the blocks, jump pads and
// score areas of the stage file, each pixel as the game blends it. Lying weapons are kept
// away by the next test.
double worst_clock_contrast(int s, const Stage& st, int& worst_x, int& worst_y) {
    Png bg = read_png(u8s(u8"画像/背景/背景") + std::to_string(s) + ".png");
    Png block = block_png(s), pad = read_png(u8s(u8"画像/仕掛け/ジャンプ台.png")),
        frame = read_png(u8s(u8"画像/仕掛け/回復エリア枠.png"));
    if (!bg.ok || !block.ok || !pad.ok || !frame.ok) return 0;
    double tint = s == 7 ? 1.0 : 90.0 / 255.0;
    double worst = 1e9;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (!in_clock(x, y)) continue;
            const uint8_t* b = &bg.rgba[(size_t(y) * 640 + x) * 4];
            double a = b[3] / 255.0;
            double px[3];
            for (int k = 0; k < 3; ++k) px[k] = b[k] / 255.0 * tint * a;
            auto over = [&](const Png& img, double alpha_scale) {
                const uint8_t* q = &img.rgba[(size_t(y % 32) * img.w + x % 32) * 4];
                double qa = q[3] / 255.0 * alpha_scale;
                for (int k = 0; k < 3; ++k) px[k] = q[k] / 255.0 * qa + px[k] * (1 - qa);
            };
            int v = st.at(y / 32, x / 32);
            if (v == 1) over(block, 1.0);
            if (v == 2) over(pad, 1.0);
            if (v == 3 || v == 4) {
                double box = v == 3 ? 1.0 : 100.0 / 255.0, k = 200.0 / 255.0;
                for (double& c : px) c = box * k + c * (1 - k);
                over(frame, 1.0);
            }
            double c = contrast_with_white(luminance(px[0], px[1], px[2]));
            if (c < worst) {
                worst = c;
                worst_x = x;
                worst_y = y;
            }
        }
    return worst;
}

TEST(Stages, RemainingTimeStandsOutOnEveryStage) {
    // The rule's own figures: white on black is 21:1, on white 1:1; grey 118 is about 4.5.
    EXPECT_NEAR(contrast_with_white(luminance(0, 0, 0)), 21.0, 1e-9);
    EXPECT_NEAR(contrast_with_white(luminance(1, 1, 1)), 1.0, 1e-9);
    EXPECT_NEAR(contrast_with_white(luminance(118 / 255.0, 118 / 255.0, 118 / 255.0)), 4.5, 0.1);
    for (int s = 0; s < 9; ++s) {
        Stage st = stage(s);
        ASSERT_TRUE(st.ok);
        int x = -1, y = -1;
        EXPECT_GE(worst_clock_contrast(s, st, x, y), 4.5)
            << u8s(kStageNames[s]) << ": at (" << x << ", " << y << ")";
    }
}

// A lying weapon's bubble turns about the point (16, 20) of its 32 x 40 picture at 1.5
// times, so it reaches 1.5 x 25.6 = 38.4 pixels from the spawn cell's centre.
TEST(Stages, NoWeaponLiesUnderTheRemainingTime) {
    const double reach = 1.5 * std::hypot(16.0, 20.0) + 1;
    for (int s = 0; s < 9; ++s) {
        Stage st = stage(s);
        for (int r = 0; r < 15; ++r)
            for (int c = 0; c < 20; ++c) {
                if (st.cell[r][c] != 5) continue;
                double cx = 32 * c + 16, cy = 32 * r + 16;
                for (const Box& b : kClockLines) {
                    double dx = std::max({b.x0 - cx, 0.0, cx - (b.x1 - 1)});
                    double dy = std::max({b.y0 - cy, 0.0, cy - (b.y1 - 1)});
                    EXPECT_GT(std::hypot(dx, dy), reach)
                        << u8s(kStageNames[s]) << ": spawn cell row " << r << " column " << c;
                }
            }
    }
}

TEST(Stages, SwappingStageHasBothScoreAreas) {
    Stage st = stage(7);
    int bonus = 0, penalty = 0;
    for (auto& row : st.cell)
        for (int v : row) {
            bonus += v == 3;
            penalty += v == 4;
        }
    EXPECT_GT(bonus, 0);
    EXPECT_GT(penalty, 0);
}

// Enemies are placed at random x 32-607, y 32-447 until none of the four corners of their
// 30 x 30 body lies in a block: every stage leaves plenty of such places, in
// every quarter of the screen, so the placement ends quickly.
TEST(Stages, RoomForTheEnemies) {
    auto in_block = [](const Stage& st, int x, int y) { return st.block(y / 32, x / 32); };
    for (int s = 0; s < 9; ++s) {
        Stage st = stage(s);
        int free_total = 0, total = 0, quarter[4] = {};
        for (int y = 32; y <= 447; ++y)
            for (int x = 32; x <= 607; ++x) {
                ++total;
                if (in_block(st, x + 15, y + 15) || in_block(st, x + 15, y - 15) ||
                    in_block(st, x - 15, y + 15) || in_block(st, x - 15, y - 15))
                    continue;
                ++free_total;
                ++quarter[(x >= 320 ? 1 : 0) + (y >= 240 ? 2 : 0)];
            }
        EXPECT_GT(free_total * 100 / total, 35) << u8s(kStageNames[s]);
        for (int q = 0; q < 4; ++q)
            EXPECT_GT(quarter[q], 2000) << u8s(kStageNames[s]) << " quarter " << q;
    }
}

}  // namespace
