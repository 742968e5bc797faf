// The whole local game, headless, through the real frame loop with injected keys:
// title, entry (players 3 and 4 join), options (time limit 1:00), stage select, a
// battle run to its time limit, the finish screen, and back to the title. The picture
// of every screen is checked and saved as PNG in the test output folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "battle/records.h"
#include "menu_test_stage_dir.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "screens/finish_result.h"
#include "shell/assets.h"
#include "shell/counters.h"
#include "shell/game.h"
#include "shell/random.h"

namespace {

using Picture = std::vector<uint32_t>;

constexpr uint32_t FLOW_YELLOW = 0xFFFF64;  // the options bar's filled cells
constexpr uint32_t FLOW_RESULT = 0xFFB482;  // the finish screen's heading and result

uint32_t rgb(const Picture& p, int x, int y) {
    return p[size_t(y) * GFX_SCREEN_W + x] & 0xFFFFFF;
}

int channel_sum(uint32_t c) {
    return int((c >> 16) & 255) + int((c >> 8) & 255) + int(c & 255);
}

// Pixels of exactly this colour inside a box: text drawn in a colour leaves it
// unblended wherever a glyph covers the whole pixel.
std::vector<int> colour_mask(const Picture& p, uint32_t colour, int x0, int y0, int x1, int y1) {
    std::vector<int> mask;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (rgb(p, x, y) == colour) mask.push_back(y * GFX_SCREEN_W + x);
        }
    }
    return mask;
}

class FlowLocalGame : public ::testing::Test {
   protected:
    void SetUp() override {
        if (getcwd(previous_, sizeof previous_) == nullptr) previous_[0] = 0;
        // The built game data when it is there, else a folder of plain stages.
        std::string run = GF_RUN_DIR;
        if (access((run + "/Stage").c_str(), F_OK) == 0) {
            ASSERT_EQ(chdir(run.c_str()), 0);
        } else {
            stage_dir_ = new StageDir();
            ASSERT_TRUE(stage_dir_->ok());
        }
        reset_game_state();
        for (int32_t& k : g_key_frames) k = 0;
        for (auto& pad : g_pad_frames) {
            for (int32_t& slot : pad) slot = 0;
        }
        kit_test_script_message_box(MSGBOX_NO);
        kit_test_use_injected_input(true);
        kit_test_clear_input();
        ASSERT_TRUE(start_game());
        kit_test_set_present_pacing(false);
        game_set_rand_state(20261214);
        have_pictures_ = g_title_background > 0 && g_white_image > 0;
    }
    void TearDown() override {
        if (!game_quit_requested()) sys_end();
        kit_test_use_injected_input(false);
        kit_test_set_present_pacing(true);
        delete stage_dir_;
        if (previous_[0] != 0) {
            EXPECT_EQ(chdir(previous_), 0);
        }
        reset_game_state();
    }

    void pass() { ASSERT_TRUE(run_frame()); }
    void passes(int n) {
        for (int i = 0; i < n; ++i) pass();
    }
    // A key down for one pass, then up for one.
    void tap(int code) {
        kit_test_set_key(code, true);
        pass();
        kit_test_set_key(code, false);
        pass();
    }
    Picture picture(const char* name) {
        Picture p(size_t(GFX_SCREEN_W) * GFX_SCREEN_H);
        EXPECT_TRUE(kit_test_read_back_buffer(p.data()));
        std::string path = std::string(GF_TEST_OUTPUT_DIR) + "/flow_" + name + ".png";
        EXPECT_TRUE(kit_test_save_back_buffer_png(path.c_str())) << path;
        return p;
    }
    // The result line drawn alone on black, to compare the finish screen with.
    std::vector<int> reference_result_mask(const char* format, int player) {
        gfx_clear_screen();
        text_draw_format(213, 280, gfx_make_color(255, 180, 130), format, player);
        Picture p(size_t(GFX_SCREEN_W) * GFX_SCREEN_H);
        EXPECT_TRUE(kit_test_read_back_buffer(p.data()));
        return colour_mask(p, FLOW_RESULT, 200, 275, 460, 310);
    }

    char previous_[4096] = {};
    StageDir* stage_dir_ = nullptr;
    bool have_pictures_ = false;
};

TEST_F(FlowLocalGame, TitleToBattleToFinishAndBack) {
    // Title: the intro flash is white in its middle frames.
    passes(50);
    ASSERT_EQ(g_title_phase, 0);
    Picture flash = picture("title_flash");
    passes(60);
    ASSERT_EQ(g_title_phase, 1);
    Picture title = picture("title");
    if (have_pictures_) {
        EXPECT_EQ(rgb(flash, 320, 240), 0xFFFFFFu);
        EXPECT_NE(rgb(title, 320, 240), 0xFFFFFFu);
    }

    tap(KEY_SPACE);
    ASSERT_EQ(g_scene, SCENE_ENTRY);
    tap(KEY_A);
    tap(KEY_PERIOD);
    EXPECT_EQ(g_players[2].in_play, 1);
    EXPECT_EQ(g_players[3].in_play, 1);
    EXPECT_EQ(g_players[0].in_play, 0);
    Picture entry = picture("entry");
    if (have_pictures_) {
        // The dimmed title picture: a corner free of text and sprites.
        uint32_t bright = rgb(title, 620, 20);
        uint32_t dimmed = rgb(entry, 620, 20);
        EXPECT_NEAR(channel_sum(dimmed), channel_sum(bright) * 150 / 255, 6);
    }

    tap(KEY_R);
    ASSERT_EQ(g_scene, SCENE_OPTIONS);
    tap(KEY_DOWN);
    passes(10);  // let the repeat delay run out
    tap(KEY_RIGHT);
    EXPECT_EQ(g_time_limit, 3600);
    EXPECT_EQ(g_option_cursor, 1);
    Picture options = picture("options");
    {
        // Lives row (not selected, x 110): five cells of ten filled.
        EXPECT_EQ(rgb(options, 380, 150), FLOW_YELLOW);
        EXPECT_NE(rgb(options, 410, 150), FLOW_YELLOW);
        // Time row (selected, x 90): one cell for 1:00.
        EXPECT_EQ(rgb(options, 235, 200), FLOW_YELLOW);
        EXPECT_NE(rgb(options, 265, 200), FLOW_YELLOW);
    }
    tap(KEY_R);
    ASSERT_EQ(g_scene, SCENE_ENTRY);

    tap(KEY_PERIOD);
    ASSERT_EQ(g_scene, SCENE_STAGE_SELECT);
    Picture select = picture("stage_select");
    if (have_pictures_) {
        uint32_t bright = rgb(title, 320, 20);
        uint32_t dimmed = rgb(select, 320, 20);
        EXPECT_LE(channel_sum(dimmed), channel_sum(bright) * 50 / 255 + 6);
    }
    int stage = g_stage;
    tap(KEY_SPACE);
    ASSERT_EQ(g_scene, SCENE_BATTLE);
    EXPECT_EQ(g_stage, stage);
    EXPECT_EQ(g_frame, 1);
    EXPECT_EQ(g_music_state, MUSIC_PLAYING);  // the battle tune, loaded in its first frame

    // The battle runs by itself until its time limit.
    Picture battle;
    while (g_scene == SCENE_BATTLE) {
        ASSERT_LT(g_frame, 3600) << "the time limit did not end the battle";
        if (g_frame == 600) battle = picture("battle");
        // Nobody plays, so enemies and stray weapons could knock a player out before the
        // time limit; this test is about the flow, so the two players never run low.
        for (int p = 2; p < 4; ++p) {
            if (g_players[p].lives >= 1 && g_players[p].lives < 3) g_players[p].lives = 3;
        }
        if (g_frame == 3590) {
            // Whatever the battle did, player 4 ends it one life ahead of player 3.
            ASSERT_GE(g_players[2].lives, 1) << "a player was knocked out";
            g_players[3].lives = g_players[2].lives + 1;
        }
        pass();
    }
    ASSERT_EQ(g_scene, SCENE_FINISH);
    EXPECT_EQ(g_frame, 3600);
    EXPECT_EQ(g_music_state, MUSIC_UNLOADED);
    pass();
    FinishResult result = finish_result();
    EXPECT_EQ(result.kind, FINISH_WINNER);
    EXPECT_EQ(result.player, 3);
    Picture finish = picture("finish");
    {
        std::vector<int> shown = colour_mask(finish, FLOW_RESULT, 200, 275, 460, 310);
        ASSERT_FALSE(shown.empty()) << "no result line";
        EXPECT_EQ(shown, reference_result_mask("%dPの勝ち！", 4));
        EXPECT_NE(shown, reference_result_mask("%dPの勝ち！", 3));
        EXPECT_FALSE(colour_mask(finish, FLOW_RESULT, 200, 235, 460, 270).empty()) << "no heading";
    }

    tap(KEY_SPACE);
    EXPECT_EQ(g_scene, SCENE_TITLE);
    EXPECT_EQ(g_music_state, MUSIC_PLAYING);  // the menu tune, loaded afresh
    Picture back = picture("title_again");
    if (have_pictures_) {
        EXPECT_EQ(rgb(back, 620, 20), rgb(title, 620, 20));
    }

    kit_test_set_key(KEY_ESC, true);
    pass();
    EXPECT_FALSE(run_frame());
    EXPECT_TRUE(game_quit_requested());
}

}  // namespace
