// One frame of each menu screen drawn headless on the software renderer, from the run
// directory's pictures: the title, entry, options, stage select and finish screens and the
// help and high-score pages. Each runs with the kit's own drawing paths on and again with
// them off (SDL draws everything), so the gain shows in one run:
// BM_DrawScreen/<screen>/own_on and BM_DrawScreen/<screen>/own_off.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "battle/records.h"
#include "battle/setup.h"
#include "battle/stage.h"
#include "bench/bench_screen.h"
#include "platform/draw_state.h"
#include "platform/kept_blend.h"
#include "platform/kit.h"
#include "platform/scaled_copy.h"
#include "platform/tinted_copy.h"
#include "shell/assets.h"
#include "shell/scenes.h"

namespace {

struct ScreenCase {
    const char* name;
    void (*set_up)();
    void (*scene)();
};

void title_set_up() {
    reset_game_state();
    g_title_phase = 1;
    g_players[0].x = 200;
}

// Players 1 and 2 have joined and walk; 3 and 4 have not.
void entry_set_up() {
    reset_game_state();
    g_players[0].in_play = 1;
    g_players[1].in_play = 1;
}

// Five lives, three minutes: both bars partly filled.
void options_set_up() {
    reset_game_state();
    g_start_lives = 5;
    g_time_limit = 3 * 3600;
    g_option_menu[0].x = 90;
}

void stage_select_set_up() {
    reset_game_state();
    g_stage = 2;
}

// The last picture of a battle of players 1 and 2 on the first stage under the panel,
// player 2 the winner. (BM_DrawBattle draws a far busier battle picture.)
void finish_set_up() {
    reset_game_state();
    g_players[0].in_play = 1;
    g_players[1].in_play = 1;
    g_stage = 0;
    char here[4096];
    if (getcwd(here, sizeof here) != nullptr && chdir(GF_RUN_DIR) == 0) {
        load_stage_file();
        if (chdir(here) != 0) return;
    }
    init_battle();
    g_players[0].lives = -1;
    g_players[1].lives = 2;
}

void page_set_up() {
    reset_game_state();
}

constexpr ScreenCase SCREEN_CASES[] = {
    {"title", title_set_up, title_scene},
    {"entry", entry_set_up, entry_scene},
    {"options", options_set_up, options_scene},
    {"stage_select", stage_select_set_up, stage_select_scene},
    {"finish", finish_set_up, finish_scene},
    {"rules_help", page_set_up, rules_help_scene},
    {"gimmick_help", page_set_up, gimmick_help_scene},
    {"ranking", page_set_up, ranking_scene},
};

// The kit's own paths for the software renderer, all on or all off.
void use_own_paths(bool on) {
    plat_set_quad_raster(on);
    plat_set_scaled_copy(on);
    plat_set_tinted_copy(on);
    plat_set_kept_blend(on);
}

void draw_screen(benchmark::State& state, const ScreenCase& screen, bool own) {
    if (!screen_ready()) {
        state.SkipWithError("no screen");
        return;
    }
    if (std::string(load_pictures()) != "run-dir pictures" || g_title_background <= 0 ||
        g_panel_image <= 0 || g_card_images[0] <= 0) {
        state.SkipWithError("the run directory's pictures are needed");
        return;
    }
    screen.set_up();
    use_own_paths(own);
    for (auto _ : state) {
        gfx_clear_screen();
        screen.scene();
    }
    use_own_paths(true);
    state.SetLabel(own ? "own paths on" : "own paths off");
}

// Registered by name: BM_DrawScreen/<screen>/own_on and /own_off, side by side.
bool register_screens() {
    for (const ScreenCase& screen : SCREEN_CASES) {
        for (bool own : {true, false}) {
            const std::string name =
                std::string("BM_DrawScreen/") + screen.name + (own ? "/own_on" : "/own_off");
            benchmark::RegisterBenchmark(
                name.c_str(),
                [&screen, own](benchmark::State& state) { draw_screen(state, screen, own); })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0);
        }
    }
    return true;
}

const bool g_screens_registered = register_screens();

}  // namespace
