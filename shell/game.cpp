// Program entry: the start-up question, the kit's set-up, loading, and the frame loop
// with its scene switch and the quit scene.
#include "shell/game.h"

#include <ctime>

#include "battle/records.h"
#include "platform/kit.h"
#include "shell/assets.h"
#include "shell/counters.h"
#include "shell/music.h"
#include "shell/random.h"
#include "shell/scenes.h"

// Held as a pointer so the network close in quit_scene can be swapped; by default it calls
// net_close.
int (*g_quit_net_close)(int handle) = net_close;

namespace {

// The battle-tune loop start of each stage, in milliseconds.
constexpr int32_t GAME_MUSIC_LOOP_MS[STAGE_COUNT] = {0,    23800, 6300, 5233, 11000,
                                                     5570, 0,     0,    12085};

// Sets g_quit_requested after sys_end; run_frame then returns before presenting, and run_game
// skips its own sys_end.
void quit_scene() {
    if (g_net_mode == 1) g_quit_net_close(g_net_handle);
    sys_end();
    g_quit_requested = true;
}

}  // namespace

void quit_on_esc() {
    // Only the press frame, a counter of 1, acts, so a held Esc switches the scene once.
    if (g_key_frames[KEY_ESC] == 1) g_scene = SCENE_QUIT;
}

bool game_quit_requested() {
    return g_quit_requested;
}

bool start_game() {
    g_quit_requested = false;
    // Answering No selects window mode before sys_init runs; any other answer leaves the kit's
    // default.
    if (sys_message_box_yes_no("フルスクリーンモードで起動しますか？", "スクリーン設定") ==
        MSGBOX_NO) {
        ChangeWindowMode(1);
    }
    // Any failing set-up step returns false, and run_game then ends without entering the frame
    // loop.
    if (sys_init() != 0) return false;
    if (gfx_set_draw_target(GFX_BACK_BUFFER) != 0) return false;
    if (sys_set_window_title("Glimmerfray") != 0) return false;
    if (sys_set_window_resizable(1, 1) != 0) return false;
    text_set_font_name("HGｺﾞｼｯｸM", -1);
    text_set_font_height(20);
    load_assets();
    // Copied into g_music_loop_ms, which run_frame passes to update_music during a battle.
    for (int i = 0; i < STAGE_COUNT; ++i) g_music_loop_ms[i] = GAME_MUSIC_LOOP_MS[i];
    // Seeded from the clock, so random stage picks differ from run to run.
    game_srand(static_cast<uint32_t>(std::time(nullptr)));
    return true;
}

void dispatch_scene() {
    switch (g_scene) {
        case SCENE_TITLE:
            title_scene();
            break;
        case SCENE_BATTLE:
            battle_scene();
            break;
        case SCENE_RULES_HELP:
            rules_help_scene();
            break;
        case SCENE_GIMMICK_HELP:
            gimmick_help_scene();
            break;
        case SCENE_OPTIONS:
            options_scene();
            break;
        case SCENE_NET_MENU:
            network_menu_scene();
            break;
        case SCENE_NET_CONNECT:
            connect_scene();
            break;
        case SCENE_NET_LISTEN:
            listen_scene();
            break;
        case SCENE_NET_CLIENT:
            // The network client scene has no screen function of its own: it exchanges data, draws
            // the battle picture and tests Esc.
            client_exchange();
            draw_battle();
            quit_on_esc();
            break;
        case SCENE_RANKING:
            ranking_scene();
            break;
        case SCENE_ENTRY:
            entry_scene();
            break;
        case SCENE_FINISH:
            finish_scene();
            break;
        case SCENE_STAGE_SELECT:
            stage_select_scene();
            break;
        case SCENE_QUIT:
            quit_scene();
            break;
        default:
            break;  // an unknown id draws nothing: the picture stays black
    }
}

bool run_frame() {
    if (sys_pump_messages() != 0) return false;
    if (gfx_clear_screen() != 0) return false;
    // Input is polled before the scene runs, so every screen sees this frame's counters.
    poll_keyboard();
    poll_pads();
    // The stage range check guards the index into g_music_loop_ms; outside a battle the loop start
    // passed is 0.
    bool battle = g_scene == SCENE_BATTLE && g_stage >= 0 && g_stage < STAGE_COUNT;
    update_music(g_music_handle, g_music_state, battle ? g_music_loop_ms[g_stage] : 0);
    dispatch_scene();
    if (g_quit_requested) return false;  // the quit scene presents nothing
    return gfx_present() == 0;
}

int run_game() {
    if (!start_game()) return 0;
    // The first present comes before the loop; if it fails, the loop is skipped.
    if (gfx_present() == 0) {
        while (run_frame()) {
        }
    }
    if (!g_quit_requested) sys_end();
    return 0;
}
