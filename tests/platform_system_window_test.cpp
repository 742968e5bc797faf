// The window around the back buffer: the letterboxed picture in a resized window, the
// pause of an inactive window, closing, and the scripted message boxes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "platform/renderer_choice.h"

namespace {

// Each test starts the kit windowed with unpaced presents; TearDown ends it and restores pacing.
class PlatformWindow : public ::testing::Test {
   protected:
    void SetUp() override {
        ChangeWindowMode(1);
        ASSERT_EQ(sys_init(), 0);
        kit_test_set_present_pacing(false);
    }
    void TearDown() override {
        sys_end();
        kit_test_set_present_pacing(true);
    }
    // The event carries the kit window's id, so the kit takes it as an event of its own window.
    static void push_window_event(SDL_WindowEventID id) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = id;
        e.window.windowID = SDL_GetWindowID(plat_window());
        SDL_PushEvent(&e);
    }
};

// The picture fills the window's height and keeps 4:3; the bars beside it are black.
TEST_F(PlatformWindow, AWideWindowShowsThePictureLetterboxed) {
    // At 800 x 480 the picture keeps its height of 480 and is 640 wide, leaving bars of (800 -
    // 640) / 2 = 80: columns 0..79 and 720..799 are black.
    SDL_SetWindowSize(plat_window(), 800, 480);
    ASSERT_EQ(sys_pump_messages(), 0);
    SDL_SetRenderDrawColor(plat_renderer(), 255, 255, 255, 255);
    SDL_RenderClear(plat_renderer());
    ASSERT_EQ(gfx_present(), 0);
    SDL_SetRenderTarget(plat_renderer(), nullptr);  // the window's own pixels, as shown
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(plat_renderer(), &out_w, &out_h);
    ASSERT_EQ(out_w, 800);
    ASSERT_EQ(out_h, 480);
    std::vector<uint32_t> shown(size_t(out_w) * size_t(out_h));
    ASSERT_EQ(SDL_RenderReadPixels(plat_renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(),
                                   out_w * 4),
              0);
    // Reading the window moved the render target away from the back buffer; later drawing needs it
    // back.
    ASSERT_EQ(gfx_set_draw_target(GFX_BACK_BUFFER), 0);
    auto at = [&](int x, int y) { return shown[size_t(y) * size_t(out_w) + size_t(x)] & 0xFFFFFF; };
    for (int y : {0, 240, 479}) {
        EXPECT_EQ(at(79, y), 0u) << y;
        EXPECT_EQ(at(80, y), 0xFFFFFFu) << y;
        EXPECT_EQ(at(719, y), 0xFFFFFFu) << y;
        EXPECT_EQ(at(720, y), 0u) << y;
    }
}

// Only the bars are painted black: whatever the window showed there before goes, above
// and below the picture as beside it.
TEST_F(PlatformWindow, EachPresentBlackensTheBarsAroundThePicture) {
    struct Case {
        int w, h;
        SDL_Rect picture;
    };
    // 640 x 600 keeps the width, with (600 - 480) / 2 = 60 rows above; 900 x 480 keeps the height,
    // with (900 - 640) / 2 = 130 columns beside.
    for (Case c : {Case{640, 600, {0, 60, 640, 480}}, Case{900, 480, {130, 0, 640, 480}}}) {
        SDL_SetWindowSize(plat_window(), c.w, c.h);
        ASSERT_EQ(sys_pump_messages(), 0);
        SDL_SetRenderTarget(plat_renderer(), nullptr);
        SDL_SetRenderDrawColor(plat_renderer(), 255, 255, 255, 255);
        SDL_RenderClear(plat_renderer());  // a stale picture over the whole window
        ASSERT_EQ(gfx_set_draw_target(GFX_BACK_BUFFER), 0);
        SDL_SetRenderDrawColor(plat_renderer(), 0, 0, 255, 255);
        // The back buffer itself is filled blue, so every shown pixel is either blue picture or
        // black bar.
        SDL_RenderClear(plat_renderer());
        ASSERT_EQ(gfx_present(), 0);
        SDL_SetRenderTarget(plat_renderer(), nullptr);
        std::vector<uint32_t> shown(size_t(c.w) * size_t(c.h));
        ASSERT_EQ(SDL_RenderReadPixels(plat_renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                                       shown.data(), c.w * 4),
                  0);
        ASSERT_EQ(gfx_set_draw_target(GFX_BACK_BUFFER), 0);
        int wrong = 0;
        for (int y = 0; y < c.h; ++y) {
            for (int x = 0; x < c.w; ++x) {
                const SDL_Point p{x, y};
                const uint32_t want = SDL_PointInRect(&p, &c.picture) ? 0x0000FFu : 0u;
                // Mismatches are counted over the whole window, so one failure reports how many
                // pixels were wrong.
                wrong += (shown[size_t(y) * size_t(c.w) + size_t(x)] & 0xFFFFFF) != want;
            }
        }
        EXPECT_EQ(wrong, 0) << c.w << "x" << c.h;
    }
}

// A null or empty name counts as no software rasteriser.
TEST(PlatformRendererChoice, SoftwareRasterisersAreKnownByTheirOpenGLRendererName) {
    struct Case {
        const char* name;
        bool software;
    };
    for (Case c :
         {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
          Case{"Mesa X11 SWRAST", true}, Case{"Software Rasterizer", true},
          Case{"AMD Radeon RX 6800 (navi21, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
          Case{"NVIDIA GeForce RTX 3070/PCIe/SSE2", false}, Case{"", false},
          Case{nullptr, false}}) {
        EXPECT_EQ(gl_is_software_rasteriser(c.name), c.software) << (c.name ? c.name : "null");
    }
}

// After focus is lost the pump must wait for focus again; the other thread sets regained before
// pushing the focus event, so a pump that returned earlier sees it still false.
TEST_F(PlatformWindow, AnInactiveWindowHoldsTheGameUntilItIsActiveAgain) {
    std::atomic<bool> regained{false};
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    std::thread other([&] {
        SDL_Delay(100);
        regained = true;
        push_window_event(SDL_WINDOWEVENT_FOCUS_GAINED);
    });
    EXPECT_EQ(sys_pump_messages(), 0);
    EXPECT_TRUE(regained.load());
    other.join();
}

// A close while inactive ends the wait for focus with -1, and every later pump or wait keeps
// returning -1.
TEST_F(PlatformWindow, ClosingAnInactiveWindowStillEndsTheGame) {
    push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
    push_window_event(SDL_WINDOWEVENT_CLOSE);
    EXPECT_EQ(sys_pump_messages(), -1);
    EXPECT_EQ(sys_pump_messages(), -1);  // stays closed
    EXPECT_EQ(sys_wait_ms(10), -1);
}

TEST_F(PlatformWindow, WaitingKeepsProcessingMessages) {
    // Zero and negative waits return 0 at once.
    EXPECT_EQ(sys_wait_ms(0), 0);
    EXPECT_EQ(sys_wait_ms(-5), 0);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(sys_wait_ms(2000), -1);  // the quit is seen during the wait, not after it
}

// The scripted answer is returned by the next box in place of asking anyone; each box adds one to
// the count, and the recorded text is the message, not the title.
TEST(PlatformMessageBox, ScriptedAnswersAreCountedWithTheirText) {
    struct Case {
        bool yes_no;
        int answer;
    };
    for (Case c : {Case{true, MSGBOX_YES}, Case{true, MSGBOX_NO}, Case{true, 0},
                   Case{false, MSGBOX_OK}, Case{false, 0}}) {
        kit_test_script_message_box(c.answer);
        int before = kit_test_message_box_count();
        int got = c.yes_no ? sys_message_box_yes_no("接続できませんでした", "エラー")
                           : sys_message_box_ok("接続できませんでした", "エラー");
        EXPECT_EQ(got, c.answer);
        EXPECT_EQ(kit_test_message_box_count(), before + 1);
        EXPECT_STREQ(kit_test_last_message_box_text(), "接続できませんでした");
    }
    // A null message is recorded as an empty string.
    sys_message_box_ok(nullptr, nullptr);
    EXPECT_STREQ(kit_test_last_message_box_text(), "");
}

}  // namespace
