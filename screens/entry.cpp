// The entry screen: each player joins and leaves with his own pad (players 3
// and 4 also with keys); two or more joined go on to the stage select.
#include "battle/records.h"
#include "platform/kit.h"
#include "screens/menu_input.h"
#include "screens/screen_drawing.h"
#include "shell/assets.h"
#include "shell/counters.h"
#include "shell/scenes.h"

namespace {

// g_frame counts from 0 to 23 and wraps here; it drives the walking frames drawn for joined
// players.
constexpr int ENTRY_ANIMATION_FRAMES = 24;
constexpr int ENTRY_MIN_PLAYERS = 2;
constexpr int ENTRY_NO_KEY = -1;

// The keys that can stand in for a player's pad, indexed by player number.
struct EntryInputs {
    int join_key;  // ENTRY_NO_KEY: only the pad
    int leave_key;
};

// Players 1 and 2 have only their pads.
constexpr EntryInputs ENTRY_KEYS[PLAYER_COUNT] = {
    {ENTRY_NO_KEY, ENTRY_NO_KEY},
    {ENTRY_NO_KEY, ENTRY_NO_KEY},
    {KEY_A, KEY_S},
    {KEY_PERIOD, KEY_SLASH},
};

bool join_pressed(int player) {
    int key = ENTRY_KEYS[player].join_key;
    // Join is pad button 2; the key is checked only when the player has one.
    return pad_pressed(player, PAD_BUTTON2) || (key != ENTRY_NO_KEY && key_pressed(key));
}

bool leave_pressed(int player) {
    int key = ENTRY_KEYS[player].leave_key;
    return pad_pressed(player, PAD_BUTTON3) || (key != ENTRY_NO_KEY && key_pressed(key));
}

// One row per player, 50 px apart from y = 140: joined players in white with a walking frame, the
// others in grey.
void draw_players() {
    unsigned white = gfx_make_color(255, 255, 255);
    unsigned grey = gfx_make_color(200, 200, 200);
    for (int i = 0; i < PLAYER_COUNT; ++i) {
        int y = 140 + 50 * i;
        if (g_players[i].in_play == 1) {
            text_draw_format(100, y, white, "%dP 参加", i + 1);
            draw_centred(g_character_frames[i][walk_frame(SCREEN_FACING_RIGHT)], 200, y, 1.4);
        } else {
            text_draw_format(100, y, grey, "%dP 不参加", i + 1);
        }
    }
}

int joined_count() {
    int n = 0;
    for (const Player& p : g_players) {
        // Only in_play equal to 1 counts as joined, the same test entry_scene uses.
        if (p.in_play == 1) ++n;
    }
    return n;
}

}  // namespace

void entry_scene() {
    menu_count_down_repeat();
    ++g_frame;
    if (g_frame == ENTRY_ANIMATION_FRAMES) g_frame = 0;

    draw_title_background(SCREEN_DIM_GREY);
    draw_players();

    // Counted before this frame's joins, so a join counts from the next frame.
    int joined = joined_count();
    unsigned white = gfx_make_color(255, 255, 255);
    if (joined >= ENTRY_MIN_PLAYERS) {
        text_draw_format(30, 420, white, "必要人数を満たしています");
        text_draw_format(30, 440, white, "参加者の誰かは決定ボタンを押してください");
    } else {
        text_draw_format(30, 420, white, "２人以上のプレイヤーが必要です");
        text_draw_format(30, 440, white, "Ｒキーまたは△ボタンでオプション画面へ");
    }
    draw_centred(g_logo_images[4], 320, 90);

    // Players are handled in order, and a later player's scene change overwrites an earlier one's.
    // E.g. player 1 confirms while player 2, not joined, presses leave in the same frame: the
    // scene ends on the title.
    for (int i = 0; i < PLAYER_COUNT; ++i) {
        Player& p = g_players[i];
        // The same button first joins a player; once he has joined, it confirms the entry if at
        // least two had joined when the frame began.
        if (join_pressed(i)) {
            if (p.in_play != 1) {
                p.in_play = 1;
            } else if (joined >= ENTRY_MIN_PLAYERS) {
                play_sound(SOUND_ENTER);
                g_scene = SCENE_STAGE_SELECT;
            }
        }
        // Leave drops a joined player; a player who has not joined goes back to the title by
        // pressing it.
        if (leave_pressed(i)) {
            if (p.in_play == 1) {
                p.in_play = 0;
            } else {
                play_sound(SOUND_CANCEL);
                g_scene = SCENE_TITLE;
            }
        }
    }
    // Checked after the players, so going to the options screen wins over any scene chosen above;
    // the options cursor starts at the top.
    if (menu_extra()) {
        g_option_cursor = 0;
        play_sound(SOUND_ENTER);
        g_scene = SCENE_OPTIONS;
    }
    quit_on_esc();
}
