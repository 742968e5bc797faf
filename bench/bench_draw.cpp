// Drawing and loading: one frame of a busy picture drawn headless, and every
// image and sound of the asset tables loaded from the run directory.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "shell/assets.h"

namespace {

// Returns true only when libpng reports success; with alpha false it keeps the first three bytes
// of each four-byte pixel, so a 32 x 32 opaque picture shrinks from 4096 to 3072 bytes before
// writing.
bool write_rgba_png(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba,
                    bool alpha) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(w);
    image.height = png_uint_32(h);
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    std::vector<uint8_t> data;
    for (size_t i = 0; i < rgba.size(); i += 4) {
        data.insert(data.end(), rgba.begin() + long(i), rgba.begin() + long(i) + (alpha ? 4 : 3));
    }
    // A row stride of 0 lets libpng take tightly packed rows from the width and the chosen format;
    // no colour map is passed.
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

// The handles stay -1 until make_scene loads the files, and dir is removed after the drawing
// benchmark.
struct DrawScene {
    std::filesystem::path dir;
    int background = -1;
    int sprites[4] = {-1, -1, -1, -1};
};

// A background and four 32 x 32 sprites (a round one with soft alpha, the others
// opaque with a black surround), written to a scratch directory and loaded.
DrawScene make_scene() {
    DrawScene scene;
    // The process id in the name keeps the scratch directories of separate runs apart.
    scene.dir = std::filesystem::temp_directory_path() / ("gf-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(scene.dir);
    std::vector<uint8_t> bg(size_t(GFX_SCREEN_W) * GFX_SCREEN_H * 4);
    for (int y = 0; y < GFX_SCREEN_H; ++y) {
        for (int x = 0; x < GFX_SCREEN_W; ++x) {
            uint8_t* p = &bg[(size_t(y) * GFX_SCREEN_W + size_t(x)) * 4];
            p[0] = uint8_t(x / 3);
            p[1] = uint8_t(y / 2);
            p[2] = uint8_t((x + y) / 5 + 1);  // no pure black: nothing keyed clear
            p[3] = 255;
        }
    }
    const std::string bg_path = (scene.dir / "bg.png").string();
    write_rgba_png(bg_path, GFX_SCREEN_W, GFX_SCREEN_H, bg, false);
    scene.background = gfx_load_image(bg_path.c_str(), 0);
    for (int s = 0; s < 4; ++s) {
        std::vector<uint8_t> px(32 * 32 * 4);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // The distance from the sprite's centre (15.5, 15.5) shapes both the round alpha
                // and the black surround.
                const double d = std::hypot(x - 15.5, y - 15.5);
                uint8_t* p = &px[size_t(y * 32 + x) * 4];
                p[0] = uint8_t(60 * s + 40);
                p[1] = uint8_t(8 * x);
                p[2] = uint8_t(8 * y);
                // Alpha is 255 inside radius 14 and fades linearly to 0 at radius 16; at d = 15 it
                // is 255 * 1 / 2, stored as 127.
                p[3] = d < 14 ? 255 : (d < 16 ? uint8_t(255 * (16 - d) / 2) : 0);
                if (s > 0 && d >= 14) p[0] = p[1] = p[2] = 0;
            }
        }
        const std::string path = (scene.dir / ("s" + std::to_string(s) + ".png")).string();
        // Only sprite 0 keeps its alpha channel; the others are written as RGB, so their surround
        // is opaque black.
        write_rgba_png(path, 32, 32, px, s == 0);
        scene.sprites[s] = gfx_load_image(path.c_str(), 0);
    }
    return scene;
}

void draw_frame(const DrawScene& scene, int frame) {
    gfx_clear_screen();
    gfx_set_tint(90, 90, 90);
    gfx_draw_image_rotated(320, 240, 1.0, 0.0, scene.background, 1, 0);
    gfx_set_tint(255, 255, 255);
    for (int i = 0; i < 300; ++i) {
        // The x position moves one pixel per frame and wraps over 660 columns starting at -10; for
        // i = 1 at frame 0 that gives x = 43, y = 21.
        const int x = (i * 53 + frame) % 660 - 10;
        const int y = (i * 31) % 500 - 10;
        // Within every six sprites, one is drawn with alpha blending, one additively and four
        // without blending, all at parameter 160.
        const int mode =
            i % 6 == 1 ? GFX_BLEND_ALPHA : (i % 6 == 2 ? GFX_BLEND_ADD : GFX_BLEND_NONE);
        gfx_set_blend_mode(mode, 160);
        if (i % 10 == 3) gfx_set_tint(200, 120, 255);
        const double angle = i % 5 == 0 ? (frame + i) * 0.05 : (i % 5 == 1 ? 3.1415926 : 0.0);
        const double scale = i % 7 == 0 ? 1.5 : (i % 7 == 1 ? -1.2 : 1.0);
        // Every 25th sprite, from i = 4, is drawn about the pivot (16, 20) at scale 1.5, which
        // makes 12 of the 300.
        if (i % 25 == 4) {
            gfx_draw_image_rotated_pivot(x, y, 16, 20, 1.5, angle, scene.sprites[i % 4], 1, 0);
        } else {
            gfx_draw_image_rotated(x, y, scale, angle, scene.sprites[i % 4], 1, 0);
        }
        // The tint goes back to white so that only the sprites with i % 10 == 3 are tinted.
        if (i % 10 == 3) gfx_set_tint(255, 255, 255);
    }
    gfx_set_blend_mode(GFX_BLEND_NONE, 0);
    // Thirty lines of text fill two columns of fifteen rows, 30 pixels apart.
    for (int line = 0; line < 30; ++line) {
        text_draw_format(10 + (line % 2) * 320, 10 + (line / 2) * 30, gfx_make_color(255, 255, 255),
                         "%dP スコア %d", line % 4 + 1, line * 1234);
    }
    // The flush makes the renderer carry out its batched commands, so their cost falls inside the
    // timed iteration.
    SDL_RenderFlush(plat_renderer());
}

void BM_DrawFrame(benchmark::State& state) {
    ChangeWindowMode(1);
    if (sys_init() != 0) {
        state.SkipWithError("no screen");
        return;
    }
    kit_test_set_present_pacing(false);
    gfx_set_draw_target(GFX_BACK_BUFFER);
    text_set_font_name("HGｺﾞｼｯｸM", -1);
    text_set_font_height(20);
    const DrawScene scene = make_scene();
    int frame = 0;
    draw_frame(scene, frame++);  // the first frame shapes the text lines
    for (auto _ : state) draw_frame(scene, frame++);
    // The screen is shut down before the scratch directory holding the loaded images is removed.
    sys_end();
    std::filesystem::remove_all(scene.dir);
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

void BM_LoadAssets(benchmark::State& state) {
    const std::filesystem::path previous = std::filesystem::current_path();
    // The asset tables are loaded from the run directory; the previous working directory is
    // restored at the end.
    std::filesystem::current_path(GF_RUN_DIR);
    ChangeWindowMode(1);
    for (auto _ : state) {
        // Only load_assets is timed; starting and shutting down the system are paused out of each
        // iteration.
        state.PauseTiming();
        if (sys_init() != 0) {
            state.SkipWithError("no screen");
            break;
        }
        state.ResumeTiming();
        load_assets();
        state.PauseTiming();
        sys_end();
        state.ResumeTiming();
    }
    std::filesystem::current_path(previous);
}
// The count is fixed at 10 because every iteration starts and ends the whole system.
BENCHMARK(BM_LoadAssets)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
