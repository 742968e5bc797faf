// The modal number entry with key presses pushed as window events: what is typed gives
// the number, out-of-range numbers are asked for again, Backspace and the number pad,
// the closed window, and the screen and drawing state given back as they were.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/draw_state.h"
#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "test_watchdog.h"

namespace {

constexpr int KEY_ESCAPE = 0x01;
constexpr int KEY_BACKSPACE = 0x0E;
constexpr int KEY_RETURN = 0x1C;
constexpr int KEY_PAD_ENTER = 0x9C;
constexpr int KEY_A = 0x1E;

// DirectInput codes of the digit row.
int digit_key(char d) {
    return d == '0' ? 0x0B : 0x02 + (d - '1');
}
// DirectInput codes of the number pad.
int pad_key(char d) {
    static const int codes[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    return codes[d - '0'];
}

// Types keys written as text: digits, 'p' before a digit for the number pad, '\n' Enter,
// 'E' the number pad's Enter, '<' Backspace, 'a' a letter, 'x' Esc.
void type(const char* keys) {
    for (const char* k = keys; *k; ++k) {
        int code = 0;
        if (*k >= '0' && *k <= '9') code = digit_key(*k);
        if (*k == 'p') code = pad_key(*++k);
        if (*k == '\n') code = KEY_RETURN;
        if (*k == 'E') code = KEY_PAD_ENTER;
        if (*k == '<') code = KEY_BACKSPACE;
        if (*k == 'a') code = KEY_A;
        if (*k == 'x') code = KEY_ESCAPE;
        ASSERT_TRUE(kit_test_push_key_press(code)) << *k;
    }
}

class NumberEntry : public ::testing::Test {
   protected:
    void SetUp() override {
        ChangeWindowMode(1);
        ASSERT_EQ(sys_init(), 0);
        kit_test_set_present_pacing(false);
        text_set_font_name("HGｺﾞｼｯｸM", -1);  // the game's font, as it sets it at start-up
        text_set_font_height(20);
    }
    void TearDown() override {
        sys_end();
        kit_test_set_present_pacing(true);
    }
    static std::vector<uint32_t> back_buffer() {
        std::vector<uint32_t> px(size_t(GFX_SCREEN_W) * GFX_SCREEN_H);
        EXPECT_TRUE(kit_test_read_back_buffer(px.data()));
        return px;
    }
    // An entry that misses its keys waits for ever.
    TestWatchdog watchdog_{60, "the number entry's keys"};
};

TEST_F(NumberEntry, TypedKeysGiveTheNumber) {
    struct Case {
        const char* keys;
        int max, min, result;
    };
    const Case cases[] = {
        {"192\n", 255, 0, 192},
        {"168\n", 255, 0, 168},
        {"0\n", 255, 0, 0},
        {"5\n", 255, 0, 5},
        {"300\n25\n", 255, 0, 25},    // out of range: asked again
        {"256\n255\n", 255, 0, 255},  // just out, then the largest
        {"12<5\n", 255, 0, 15},       // Backspace
        {"<<7\n", 255, 0, 7},         // Backspace on nothing
        {"p1p2p7E", 255, 0, 127},     // the number pad and its Enter
        {"2555\n", 255, 0, 255},      // a fourth digit does not fit
        {"\n9\n", 255, 0, 9},         // Enter with nothing typed
        {"1a2\n", 255, 0, 12},        // a letter types nothing
        {"x4\n", 255, 0, 4},          // Esc does nothing without the cancel flag
        {"5\n50\n", 99, 10, 50},      // below the least
        {"10000\n", 99999, 10000, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        type(c.keys);
        EXPECT_EQ(input_number_prompt(320, 240, c.max, c.min, 0), c.result);
    }
}

TEST_F(NumberEntry, KeysTypedAheadGoToTheNextEntry) {
    type("192\n168\n0\n5\n");
    int parts[4];
    for (int& p : parts) p = input_number_prompt(320, 240, 255, 0, 0);
    EXPECT_EQ(parts[0], 192);
    EXPECT_EQ(parts[1], 168);
    EXPECT_EQ(parts[2], 0);
    EXPECT_EQ(parts[3], 5);
}

TEST_F(NumberEntry, EscWithTheCancelFlagGivesUp) {
    type("12x");
    EXPECT_EQ(input_number_prompt(320, 240, 255, 0, 1), -1);
}

TEST_F(NumberEntry, ClosingTheWindowGivesOneBelowTheLeast) {
    type("12");
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_EQ(input_number_prompt(320, 240, 255, 0, 0), -1);
    EXPECT_EQ(input_number_prompt(320, 240, 99, 10, 0), 9);
}

TEST_F(NumberEntry, TheScreenAndTheDrawingStateComeBackAsTheyWere) {
    gfx_clear_screen();
    ASSERT_EQ(gfx_draw_rect(300, 230, 400, 270, gfx_make_color(0, 0, 200), 1), 0);
    gfx_set_blend_mode(GFX_BLEND_ALPHA, 100);
    gfx_set_tint(10, 20, 30);
    const std::vector<uint32_t> before = back_buffer();

    type("123\n");
    ASSERT_EQ(input_number_prompt(320, 240, 255, 0, 0), 123);

    EXPECT_EQ(back_buffer(), before);
    const PlatDrawState& s = plat_draw_state();
    EXPECT_EQ(s.mode, GFX_BLEND_ALPHA);
    EXPECT_EQ(s.param, 100);
    EXPECT_EQ(s.tint_r, 10);
    EXPECT_EQ(s.tint_g, 20);
    EXPECT_EQ(s.tint_b, 30);
    EXPECT_EQ(SDL_GetRenderTarget(plat_renderer()), plat_back_buffer());

    // The window shows the digits over the copy of the screen.
    SDL_Renderer* ren = plat_renderer();
    SDL_SetRenderTarget(ren, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(ren, &w, &h);
    ASSERT_EQ(w, GFX_SCREEN_W);
    std::vector<uint32_t> shown(size_t(w) * size_t(h));
    ASSERT_EQ(SDL_RenderReadPixels(ren, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), w * 4), 0);
    SDL_SetRenderTarget(ren, plat_back_buffer());
    int bright = 0;
    for (int y = 240; y < 270; ++y) {
        for (int x = 320; x < 370; ++x) {
            uint32_t p = shown[size_t(y) * size_t(w) + size_t(x)];
            if (((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 200) ++bright;
        }
    }
    EXPECT_GT(bright, 20) << "no digits on the shown screen";
    int box = 0;
    for (int x = 380; x < 400; ++x)
        box += (shown[size_t(235) * size_t(w) + size_t(x)] & 0xFFFFFF) == 200;
    EXPECT_EQ(box, 20) << "the copy of the screen was not under the digits";
}

TEST(NumberEntryClosed, WithoutAWindowTheEntryGivesUp) {
    EXPECT_EQ(input_number_prompt(320, 240, 255, 0, 0), -1);
    EXPECT_FALSE(kit_test_push_key_press(KEY_RETURN));
}

}  // namespace
