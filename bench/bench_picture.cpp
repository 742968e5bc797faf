// The battle picture of a busy battle drawn headless on the software renderer: four
// players with icons, score bars and held-weapon bubbles, 20 weapons lying, carried and
// flying, 5 explosions at twelve times, 20 enemies, 5 items, stage 2's 150 petals and the
// remaining time; the same with a hostile host's twenty largest glows and twenty
// explosions; and one copy covering the whole screen, as it is and scaled with each
// blend. Uses the generated pictures of the run directory when they are there,
// otherwise stand-in images of the same sizes.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "battle/records.h"
#include "bench/bench_screen.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "shell/assets.h"
#include "shell/scenes.h"

namespace {

// An RGBA image of w x h with a soft round edge, written to dir and loaded.
int stand_in_image(const std::string& dir, const char* name, int w, int h, bool opaque) {
    std::string path = dir + "/" + name + ".png";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return -1;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<unsigned char> row(size_t(w) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return -1;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double dx = (x + 0.5) / w - 0.5;
            double dy = (y + 0.5) / h - 0.5;
            double d = std::sqrt(dx * dx + dy * dy) * 2.0;
            int alpha = opaque ? 255 : d >= 1.0 ? 0 : static_cast<int>(255 * (1.0 - d * d));
            row[size_t(x) * 4 + 0] = static_cast<unsigned char>(40 + 200 * x / w);
            row[size_t(x) * 4 + 1] = static_cast<unsigned char>(40 + 200 * y / h);
            row[size_t(x) * 4 + 2] = 160;
            row[size_t(x) * 4 + 3] = static_cast<unsigned char>(alpha);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    int handle = gfx_load_image(path.c_str(), 0);
    std::remove(path.c_str());
    return handle;
}

void load_stand_in_images() {
    char dir_template[] = "/tmp/gf_bench_picture_XXXXXX";
    const char* dir_name = mkdtemp(dir_template);
    if (!dir_name) return;
    std::string dir = dir_name;
    int sprite = stand_in_image(dir, "sprite", 32, 32, false);
    for (int k = 0; k < WEAPON_KIND_COUNT; ++k) g_weapon_images[k] = sprite;
    g_weapon_images[6] = g_weapon_images[7] = stand_in_image(dir, "bubble", 32, 40, false);
    for (int& h : g_enemy_images) h = sprite;
    for (int& h : g_item_images) h = sprite;
    g_item_bubble_image = stand_in_image(dir, "item_bubble", 32, 32, false);
    g_tile_images[2] = stand_in_image(dir, "block", 32, 32, true);
    g_background_images[2] = stand_in_image(dir, "background", 640, 480, true);
    g_effect_images[2] = stand_in_image(dir, "petal", 16, 16, false);
    g_jump_pad_image = g_area_frame_image = sprite;
    g_spawn_glow_image = g_arrow_image = sprite;
    // An explosion reaches 64 pixels each way: about 11 pixels at twelve times.
    g_explosion_image = stand_in_image(dir, "explosion", 11, 11, false);
    int frame = stand_in_image(dir, "walk", 20, 32, false);
    for (auto& sheet : g_character_frames) {
        for (int& h : sheet) h = frame;
    }
    int tag = stand_in_image(dir, "tag", 24, 12, false);
    for (int& h : g_tag_images) h = tag;
    rmdir(dir_name);
}

// Ledges, a floor with gaps, pads and score areas.
void busy_layout() {
    std::memset(g_tile_map, 0, sizeof g_tile_map);
    for (int c = 1; c <= MAP_COLUMNS; ++c) {
        if (c % 7 != 4) g_tile_map[14][c] = TILE_BLOCK;
    }
    for (int r = 4; r < 13; r += 4) {
        for (int c = 3 + r % 5; c < 11 + r % 5; ++c) g_tile_map[r][c] = TILE_BLOCK;
        g_tile_map[r - 1][r + 7] = TILE_BONUS_AREA;
        g_tile_map[r - 1][r + 9] = TILE_PENALTY_AREA;
        g_tile_map[r - 1][r + 2] = TILE_WEAPON_SPAWN;
    }
    g_tile_map[13][2] = TILE_JUMP_PAD;
    g_tile_map[13][19] = TILE_JUMP_PAD;
}

}  // namespace

void busy_battle() {
    reset_game_state();
    busy_layout();
    g_stage = 2;
    g_frame = 1000;
    g_time_limit = 3600 * 3;
    g_battle_type = BATTLE_NORMAL;
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        Player& pl = g_players[p];
        pl.in_play = 1;
        pl.lives = 8;
        pl.x = 90 + 150 * p;
        pl.y = 100 + 90 * p;
        pl.facing = static_cast<uint8_t>(p % 2);
        pl.score = 4200 + 3100 * p;
        pl.next_life_at = 1;
        pl.invincible = 0;
        pl.held_weapon = p;
    }
    for (int i = 0; i < WEAPON_SLOT_COUNT; ++i) {
        Weapon& w = g_weapons[i];
        w.exists = 1;
        w.kind = i % WEAPON_KIND_COUNT;
        w.x = 20 + 31 * i;
        w.y = 60 + (i * 97) % 360;
        w.dir = static_cast<uint8_t>(i % 2);
        if (i < 4) {
            w.owner = i;  // carried
        } else if (i < 10) {
            w.owner = WEAPON_OWNER_FREE;  // lying
        } else {
            w.owner = i % PLAYER_COUNT;  // flying
            w.fired = 1;
        }
        // Five explosions in their first 15 steps.
        w.boom_frame = i >= 10 && i < 15 ? g_frame - (i - 10) * 3 : -100;
    }
    for (int i = 0; i < ENEMY_COUNT; ++i) {
        Enemy& e = g_enemies[i];
        e.active = 1;
        e.kind = i % ENEMY_KIND_COUNT;
        e.x = 16 + 32 * i;
        e.y = 40 + (i * 131) % 400;
        e.spawn_frame = 60 * i;
    }
    for (int i = 0; i < ITEM_SLOT_COUNT; ++i) {
        Item& it = g_items[i];
        it.hidden = 0;
        it.kind = i % ITEM_KIND_COUNT;
        it.x = 60 + 120 * i;
        it.y = 300 - 30 * i;
    }
    // Petals in flight, each turned its own way.
    for (int i = 0; i < PARTICLE_COUNT; ++i) {
        StageParticle& s = g_particles[i];
        s.waiting = 0;
        s.x = (i * 53) % 640;
        s.y = (i * 29) % 480;
        double a = i * 0.37;
        double squash = 0.4 + 0.6 * std::fabs(std::cos(i * 0.21));
        const double base[4][2] = {{-16, -16}, {16, -16}, {16, 16}, {-16, 16}};
        for (int k = 0; k < 4; ++k) {
            double x = base[k][0] * squash;
            double y = base[k][1];
            s.corners[k][0] = static_cast<float>(x * std::cos(a) - y * std::sin(a));
            s.corners[k][1] = static_cast<float>(x * std::sin(a) + y * std::cos(a));
            s.corners[k][2] = 0.0f;
        }
    }
}

namespace {

// Headless, on the software renderer, drawing each call as it is made.
bool open_screen() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    setenv("SDL_RENDER_BATCHING", "0", 1);
    if (sys_init() != 0 || gfx_set_draw_target(GFX_BACK_BUFFER) != 0) return false;
    text_set_font_name("HGｺﾞｼｯｸM", -1);
    text_set_font_height(20);
    return true;
}

}  // namespace

// The screen, opened once for every benchmark here.
bool screen_ready() {
    static const bool screen = open_screen();
    return screen;
}

// The run directory's pictures, or stand-ins when they are not there; loaded once.
// Returns the benchmark's label.
const char* load_pictures() {
    static const char* label = [] {
        char here[4096];
        const bool back = getcwd(here, sizeof here) != nullptr;
        bool content = false;
        if (chdir(GF_RUN_DIR) == 0) {
            load_assets();
            content = g_background_images[2] > 0 && g_explosion_image > 0 &&
                      g_effect_images[2] > 0 && g_character_frames[0][0] > 0;
            if (back && chdir(here) != 0) return "cannot return to the start folder";
        }
        if (!content) load_stand_in_images();
        return content ? "run-dir pictures" : "stand-in pictures";
    }();
    return label;
}

namespace {

void BM_DrawBattle(benchmark::State& state) {
    if (!screen_ready()) {
        state.SkipWithError("no screen");
        return;
    }
    state.SetLabel(load_pictures());
    busy_battle();
    for (auto _ : state) {
        gfx_clear_screen();
        draw_battle();
    }
}
BENCHMARK(BM_DrawBattle)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A hostile host's petals: the busy battle with its 150 petals blown up to corners from
// a few thousand to a billion pixels out (or all at the largest reach the battle picture
// still draws), turned their own ways (some cover the whole screen, some lie far off it,
// some cross it as thin slivers).
void huge_petals(bool widest_drawn) {
    const double reach[] = {3000.0, 1e5, 1e7, 1e9};
    for (int i = 0; i < PARTICLE_COUNT; ++i) {
        StageParticle& s = g_particles[i];
        const double m = reach[i % 4];
        const double a = i * 0.37;
        const double squash = i % 3 == 0 ? 1e-6 : 0.4 + 0.6 * std::fabs(std::cos(i * 0.21));
        const double off = i % 5 == 0 ? 3.0 * m : 0.0;  // centred far off the screen
        const double base[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        if (widest_drawn) {  // a square 64 px across, the most a petal may cover
            for (int k = 0; k < 4; ++k) {
                s.corners[k][0] = static_cast<float>(32.0 * base[k][0]);
                s.corners[k][1] = static_cast<float>(32.0 * base[k][1]);
            }
            continue;
        }
        for (int k = 0; k < 4; ++k) {
            const double x = base[k][0] * m * squash;
            const double y = base[k][1] * m;
            s.corners[k][0] = static_cast<float>(off + x * std::cos(a) - y * std::sin(a));
            s.corners[k][1] = static_cast<float>(x * std::sin(a) + y * std::cos(a));
        }
    }
}

void BM_DrawBattleHugePetals(benchmark::State& state) {
    if (!screen_ready()) {
        state.SkipWithError("no screen");
        return;
    }
    state.SetLabel(load_pictures());
    busy_battle();
    huge_petals(state.range(0) != 0);
    for (auto _ : state) {
        gfx_clear_screen();
        draw_battle();
    }
}
BENCHMARK(BM_DrawBattleHugePetals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A hostile host's glows and explosions: the busy battle with every enemy one step before
// its entry (its glow turned by half a turn at 58 times, about 400 pixels across) and every
// weapon slot just exploded (twelve times). Arg 0: at the busy battle's places, some
// crossing the screen's edges; arg 1: all in the middle of the screen.
void BM_DrawBattleHugeGlows(benchmark::State& state) {
    if (!screen_ready()) {
        state.SkipWithError("no screen");
        return;
    }
    state.SetLabel(load_pictures());
    busy_battle();
    for (int i = 0; i < ENEMY_COUNT; ++i) {
        Enemy& e = g_enemies[i];
        e.spawn_frame = g_frame + 1;
        if (state.range(0) != 0) {
            e.x = 300 + 2 * i;
            e.y = 220 + 2 * i;
        }
    }
    for (int i = 0; i < WEAPON_SLOT_COUNT; ++i) {
        Weapon& w = g_weapons[i];
        w.boom_frame = g_frame;
        if (state.range(0) != 0) {
            w.x = 310 + i;
            w.y = 230 + i;
        }
    }
    for (auto _ : state) {
        gfx_clear_screen();
        draw_battle();
    }
}
BENCHMARK(BM_DrawBattleHugeGlows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One copy covering the whole screen: arg 0 an opaque 640 x 480 picture as it is; the
// others a 160 x 120 picture at four times: 1 opaque, 2 opaque and tinted, 3 soft-edged
// through its alpha, 4 the same at alpha 200, 5 additive at 150, 6 turned by half a turn.
void BM_DrawFullScreenCopy(benchmark::State& state) {
    if (!screen_ready()) {
        state.SkipWithError("no screen");
        return;
    }
    static int opaque_full = -1;
    static int opaque_small = -1;
    static int soft_small = -1;
    if (opaque_full <= 0) {
        char dir_template[] = "/tmp/gf_bench_copy_XXXXXX";
        const char* dir = mkdtemp(dir_template);
        if (dir != nullptr) {
            opaque_full = stand_in_image(dir, "full", 640, 480, true);
            opaque_small = stand_in_image(dir, "small", 160, 120, true);
            soft_small = stand_in_image(dir, "soft", 160, 120, false);
            rmdir(dir);
        }
    }
    if (opaque_full <= 0 || opaque_small <= 0 || soft_small <= 0) {
        state.SkipWithError("no pictures");
        return;
    }
    const int kind = int(state.range(0));
    const int image = kind == 0 ? opaque_full : (kind <= 2 ? opaque_small : soft_small);
    const double scale = kind == 0 ? 1.0 : (kind == 6 ? -4.0 : 4.0);
    gfx_set_blend_mode(kind == 4 ? GFX_BLEND_ALPHA : (kind == 5 ? GFX_BLEND_ADD : GFX_BLEND_NONE),
                       kind == 4 ? 200 : 150);
    if (kind == 2) gfx_set_tint(200, 150, 100);
    for (auto _ : state) {
        gfx_draw_image_rotated(320, 240, scale, 0.0, image, 1, 0);
        SDL_RenderFlush(plat_renderer());
    }
    gfx_set_blend_mode(GFX_BLEND_NONE, 0);
    gfx_set_tint(255, 255, 255);
}
BENCHMARK(BM_DrawFullScreenCopy)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
