// The frame loop: start-up answers, the order inside a pass, the scene switch and the
// quit scene, driven one pass at a time with injected keys.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "battle/records.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "shell/counters.h"
#include "shell/game.h"

namespace {

struct CloseCall {
    int count = 0;
    int handle = 0;
    bool kit_was_running = false;
};
CloseCall g_close_call;

int record_close(int handle) {
    ++g_close_call.count;
    g_close_call.handle = handle;
    g_close_call.kit_was_running = plat_window() != nullptr;
    return 0;
}

class ShellFrameLoop : public ::testing::Test {
   protected:
    void SetUp() override {
        kit_test_script_message_box(MSGBOX_NO);
        kit_test_use_injected_input(true);
        kit_test_clear_input();
        g_scene = SCENE_TITLE;
        g_net_mode = 0;
        g_net_handle = 0;
        for (int32_t& k : g_key_frames) k = 0;
        g_close_call = CloseCall{};
        g_quit_net_close = record_close;
        ASSERT_TRUE(start_game());
        kit_test_set_present_pacing(false);
    }
    void TearDown() override {
        if (!game_quit_requested()) sys_end();
        g_quit_net_close = net_close;
        kit_test_use_injected_input(false);
        kit_test_set_present_pacing(true);
        g_scene = SCENE_TITLE;
        g_net_mode = 0;
    }
    // One pass with Esc held (true) or up.
    bool pass(bool esc) {
        kit_test_set_key(KEY_ESC, esc);
        return run_frame();
    }
};

TEST_F(ShellFrameLoop, EscInTheClientSceneQuitsInTheFollowingPass) {
    g_scene = SCENE_NET_CLIENT;
    ASSERT_TRUE(pass(false));
    EXPECT_EQ(g_scene, SCENE_NET_CLIENT);
    // The pass that sees the press writes the quit scene but still presents.
    ASSERT_TRUE(pass(true));
    EXPECT_EQ(g_scene, SCENE_QUIT);
    EXPECT_FALSE(game_quit_requested());
    EXPECT_FALSE(pass(true));
    EXPECT_TRUE(game_quit_requested());
    EXPECT_EQ(plat_window(), nullptr);
}

TEST_F(ShellFrameLoop, HeldEscDoesNotQuitTheClientScene) {
    g_scene = SCENE_TITLE;
    g_key_frames[KEY_ESC] = 5;  // held since before the scene began
    g_scene = SCENE_NET_CLIENT;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(pass(true));
    EXPECT_EQ(g_scene, SCENE_NET_CLIENT);
}

TEST_F(ShellFrameLoop, QuitClosesTheConnectionFirstOnlyWhenOneWasMade) {
    struct Case {
        uint8_t net_mode;
        int expected_closes;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}}) {
        SCOPED_TRACE(int(c.net_mode));
        if (plat_window() == nullptr) {
            ASSERT_TRUE(start_game());
        }
        kit_test_set_present_pacing(false);
        g_close_call = CloseCall{};
        g_net_mode = c.net_mode;
        g_net_handle = 7;
        g_scene = SCENE_QUIT;
        EXPECT_FALSE(pass(false));
        EXPECT_TRUE(game_quit_requested());
        EXPECT_EQ(g_close_call.count, c.expected_closes);
        if (c.expected_closes) {
            EXPECT_EQ(g_close_call.handle, 7);
            EXPECT_TRUE(g_close_call.kit_was_running);
        }
        EXPECT_EQ(plat_window(), nullptr);
    }
}

// A run that starts afresh after a quit runs its frames: the quit of the run before
// does not end the new one's loop at its first pass.
TEST_F(ShellFrameLoop, AQuitThenANewStartRunsFramesAgain) {
    struct Case {
        const char* name;
        bool (*start)();
    };
    const Case cases[] = {
        {"start_game", [] { return start_game(); }},
        {"sys_init",
         [] {
             ChangeWindowMode(1);
             return sys_init() == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (plat_window() == nullptr) {
            ASSERT_TRUE(start_game());
        }
        kit_test_set_present_pacing(false);
        g_scene = SCENE_QUIT;
        ASSERT_FALSE(pass(false));
        ASSERT_TRUE(game_quit_requested());

        reset_game_state();
        ASSERT_TRUE(c.start());
        kit_test_set_present_pacing(false);
        EXPECT_FALSE(game_quit_requested());
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(pass(false)) << "pass " << i;
        EXPECT_EQ(g_scene, SCENE_TITLE);
        EXPECT_EQ(g_frame, 3);  // the title's intro ran in each pass
        EXPECT_NE(plat_window(), nullptr);
    }
}

TEST_F(ShellFrameLoop, UnknownSceneIdsLeaveTheScreenBlack) {
    std::vector<uint32_t> pixels(size_t(GFX_SCREEN_W) * GFX_SCREEN_H);
    for (int id : {4, 6, 50, 97, 99, 101, -1, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(id);
        SDL_SetRenderDrawColor(plat_renderer(), 200, 100, 50, 255);
        SDL_RenderClear(plat_renderer());
        g_scene = id;
        ASSERT_TRUE(pass(true));  // Esc means nothing without a scene
        EXPECT_EQ(g_scene, id);
        ASSERT_TRUE(kit_test_read_back_buffer(pixels.data()));
        for (size_t i = 0; i < pixels.size(); i += 997) ASSERT_EQ(pixels[i] & 0xFFFFFF, 0u) << i;
    }
}

TEST_F(ShellFrameLoop, ClosingTheWindowEndsBeforeAnotherSceneRuns) {
    g_scene = SCENE_NET_CLIENT;
    ASSERT_TRUE(pass(false));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    // Esc pressed now would send the client scene to quit, had it run.
    EXPECT_FALSE(pass(true));
    EXPECT_EQ(g_scene, SCENE_NET_CLIENT);
    EXPECT_EQ(g_key_frames[KEY_ESC], 0);
    EXPECT_FALSE(game_quit_requested());
}

TEST_F(ShellFrameLoop, StartUpFillsTheBattleTuneLoopStarts) {
    const int32_t expected[STAGE_COUNT] = {0, 23800, 6300, 5233, 11000, 5570, 0, 0, 12085};
    for (int i = 0; i < STAGE_COUNT; ++i) EXPECT_EQ(g_music_loop_ms[i], expected[i]) << i;
}

// The start-up question decides the window: No gives a resizable 640 x 480 window,
// Yes or a box that cannot be shown give full screen.
TEST(ShellStartUp, TheAnswerChoosesWindowOrFullScreen) {
    struct Case {
        int answer;
        bool full_screen;
    };
    for (Case c : {Case{MSGBOX_NO, false}, Case{MSGBOX_YES, true}, Case{0, true}}) {
        SCOPED_TRACE(c.answer);
        kit_test_script_message_box(c.answer);
        int asked = kit_test_message_box_count();
        ASSERT_TRUE(start_game());
        EXPECT_EQ(kit_test_message_box_count(), asked + 1);
        EXPECT_STREQ(kit_test_last_message_box_text(), "フルスクリーンモードで起動しますか？");
        Uint32 flags = SDL_GetWindowFlags(plat_window());
        EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP,
                  c.full_screen);
        // The dummy video driver does not keep the sizing frame.
        if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "dummy") != 0) {
            EXPECT_NE(flags & SDL_WINDOW_RESIZABLE, 0u);
        }
        EXPECT_STREQ(SDL_GetWindowTitle(plat_window()), "Glimmerfray");
        if (!c.full_screen) {
            int w = 0, h = 0;
            SDL_GetWindowSize(plat_window(), &w, &h);
            EXPECT_EQ(w, 640);
            EXPECT_EQ(h, 480);
        }
        sys_end();
    }
}

// A kit that cannot start ends the program at once, exit code 0, without shutting down.
TEST(ShellStartUp, AFailedSetUpEndsWithExitCodeZero) {
    kit_test_script_message_box(MSGBOX_NO);
    const char* old = SDL_getenv("SDL_VIDEODRIVER");
    std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    EXPECT_EQ(run_game(), 0);
    EXPECT_EQ(plat_window(), nullptr);
    if (old) {
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_VIDEODRIVER");
    }
}

}  // namespace
