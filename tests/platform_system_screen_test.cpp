// The window and back buffer: start and shut-down, clearing, presenting and read-back.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

// Each test draws into the back buffer of a window started by sys_init; presents are unpaced so
// they return at once, and pacing is restored in TearDown.
class PlatformScreen : public ::testing::Test {
   protected:
    void SetUp() override {
        ChangeWindowMode(1);
        ASSERT_EQ(sys_init(), 0);
        kit_test_set_present_pacing(false);
        // The read-back buffer is filled in advance; at() masks 0x12345678 to 0x345678, which is
        // not black, so a pixel read-back failed to write cannot pass as 0.
        pixels.assign(size_t(GFX_SCREEN_W) * GFX_SCREEN_H, 0x12345678u);
    }
    void TearDown() override {
        sys_end();
        kit_test_set_present_pacing(true);
    }
    // Paints a box straight onto the back buffer, as the drawing layer would.
    static void paint(int x, int y, int w, int h, Uint8 r, Uint8 g, Uint8 b) {
        SDL_Rect rect{x, y, w, h};
        SDL_SetRenderDrawBlendMode(plat_renderer(), SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(plat_renderer(), r, g, b, 255);
        SDL_RenderFillRect(plat_renderer(), &rect);
    }
    uint32_t at(int x, int y) const {
        // Only 0xRRGGBB is compared; the top byte is dropped.
        return pixels[size_t(y) * GFX_SCREEN_W + size_t(x)] & 0xFFFFFF;
    }
    std::vector<uint32_t> pixels;
};

TEST_F(PlatformScreen, BackBufferIsTheDrawTargetAndReadsBackAsPixels) {
    ASSERT_NE(plat_window(), nullptr);
    ASSERT_NE(plat_back_buffer(), nullptr);
    ASSERT_EQ(gfx_set_draw_target(GFX_BACK_BUFFER), 0);
    // The box covers x 10..14 and y 20..22, so (15, 22) lies just outside it, and the untouched
    // corner (639, 479) must still be black.
    paint(10, 20, 5, 3, 255, 0, 0);
    ASSERT_TRUE(kit_test_read_back_buffer(pixels.data()));
    EXPECT_EQ(at(10, 20), 0xFF0000u);
    EXPECT_EQ(at(14, 22), 0xFF0000u);
    EXPECT_EQ(at(15, 22), 0u);
    EXPECT_EQ(at(639, 479), 0u);
}

TEST_F(PlatformScreen, PresentKeepsTheBufferAsTargetAndClearMakesItBlack) {
    paint(0, 0, 640, 480, 0, 255, 0);
    ASSERT_EQ(gfx_present(), 0);
    // Drawing after a present still lands in the back buffer.
    paint(100, 100, 1, 1, 0, 0, 255);
    ASSERT_TRUE(kit_test_read_back_buffer(pixels.data()));
    EXPECT_EQ(at(100, 100), 0x0000FFu);
    EXPECT_EQ(at(0, 0), 0x00FF00u);
    ASSERT_EQ(gfx_clear_screen(), 0);
    ASSERT_TRUE(kit_test_read_back_buffer(pixels.data()));
    // Sampled every 37th row and 41st column rather than every pixel.
    for (int y = 0; y < GFX_SCREEN_H; y += 37) {
        for (int x = 0; x < GFX_SCREEN_W; x += 41) ASSERT_EQ(at(x, y), 0u) << x << "," << y;
    }
}

TEST_F(PlatformScreen, SavesTheBackBufferAsPng) {
    paint(0, 0, 320, 480, 255, 255, 255);
    std::string path = std::string(GF_TEST_OUTPUT_DIR) + "/platform_screen.png";
    ASSERT_TRUE(kit_test_save_back_buffer_png(path.c_str()));
    SDL_RWops* f = SDL_RWFromFile(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char sig[8] = {};
    SDL_RWread(f, sig, 1, 8);
    SDL_RWclose(f);
    // Bytes 1 to 3 of a PNG file's signature are the letters P, N and G.
    EXPECT_EQ(sig[1], 'P');
    EXPECT_EQ(sig[2], 'N');
    EXPECT_EQ(sig[3], 'G');
}

// No fixture here, so no window is open; each screen call must report failure.
TEST(PlatformScreenClosed, EveryScreenOperationFailsWithoutAWindow) {
    std::vector<uint32_t> pixels(size_t(GFX_SCREEN_W) * GFX_SCREEN_H);
    EXPECT_FALSE(kit_test_read_back_buffer(pixels.data()));
    EXPECT_NE(gfx_clear_screen(), 0);
    EXPECT_NE(gfx_present(), 0);
    EXPECT_NE(gfx_set_draw_target(GFX_BACK_BUFFER), 0);
    EXPECT_NE(sys_pump_messages(), 0);
    EXPECT_EQ(sys_end(), 0);  // shutting down twice is harmless
}

}  // namespace
