// One frame of the title screen drawn headless on the software renderer, with the run
// directory's pictures: the title picture, the walker at 1.4 times and the logo at 0.7
// times, two pictures drawn scaled in turn every frame.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>

#include "battle/records.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "shell/assets.h"
#include "shell/scenes.h"

namespace {

void BM_DrawTitle(benchmark::State& state) {
    // The other drawing benchmarks may have opened the screen and loaded the pictures.
    if (plat_renderer() == nullptr) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("SDL_RENDER_BATCHING", "0", 1);
        if (sys_init() != 0 || gfx_set_draw_target(GFX_BACK_BUFFER) != 0) {
            state.SkipWithError("no screen");
            return;
        }
    }
    if (g_title_background <= 0) {
        char here[4096];
        if (getcwd(here, sizeof here) == nullptr || chdir(GF_RUN_DIR) != 0) {
            state.SkipWithError("no run directory");
            return;
        }
        load_assets();
        if (chdir(here) != 0) state.SkipWithError("cannot return to the start folder");
    }
    if (g_title_background <= 0 || g_logo_images[0] <= 0 || g_character_frames[0][0] <= 0) {
        state.SkipWithError("no title pictures in the run directory");
        return;
    }
    g_scene = SCENE_TITLE;
    g_title_phase = 1;
    g_frame = 0;
    g_players[0].x = 100;
    for (auto _ : state) {
        gfx_clear_screen();
        title_scene();
        SDL_RenderFlush(plat_renderer());
    }
}
BENCHMARK(BM_DrawTitle)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
