// The finish screen: the last battle picture under a panel with the result.
#include "battle/records.h"
#include "net/net_hooks.h"
#include "platform/kit.h"
#include "screens/finish_result.h"
#include "screens/menu_input.h"
#include "screens/screen_drawing.h"
#include "shell/assets.h"
#include "shell/music.h"
#include "shell/scenes.h"

namespace {

constexpr int FINISH_PANEL_ALPHA = 120;

}  // namespace

// Finds the largest lives count in one pass: a new maximum clears the tie flag, and a later slot
// equal to the current maximum sets it. Lives 2, 3, 3, 0 give best 3 with a tie, so a draw; lives
// 1, 4, 0, 0 give best 4 with no tie, and the second loop returns slot 1.
FinishResult finish_result() {
    int best = 0;
    bool tie = false;
    for (const Player& p : g_players) {
        if (p.lives > best) {
            best = p.lives;
            tie = false;
        } else if (p.lives == best) {
            tie = true;
        }
    }
    if (tie) return {FINISH_DRAW, -1};
    for (int i = 0; i < PLAYER_COUNT; ++i) {
        if (g_players[i].lives == best) return {FINISH_WINNER, i};
    }
    return {FINISH_NOBODY, -1};
}

void finish_scene() {
    draw_battle();
    draw_panel(FINISH_PANEL_ALPHA);  // lighter than a menu's: the battle shows through

    unsigned colour = gfx_make_color(255, 180, 130);
    text_draw_format(213, 240, colour, "GAME FINISH！！");
    FinishResult result = finish_result();
    if (result.kind == FINISH_DRAW) {
        text_draw_format(213, 280, colour, "引き分け！");
    } else if (result.kind == FINISH_WINNER) {
        // result.player is 0-based, so slot 1 shows as 2P; the portrait of the same slot is drawn
        // to the right of the text.
        text_draw_format(213, 280, colour, "%dPの勝ち！", result.player + 1);
        draw_centred(g_portrait_images[result.player], 512, 240);
    }

    if (menu_decide()) {
        if (g_net_mode == 1) release_remote_slots();
        stop_and_free_music();  // lets the title load the menu tune afresh
        g_scene = SCENE_TITLE;
        snd_stop(g_sounds[SOUND_BATTLE_OVER]);
        play_sound(SOUND_FINISH);
    }
    // Tested after the decide branch, so Esc in the same frame overrides the change to the title.
    quit_on_esc();
}
