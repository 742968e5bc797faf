// A small headless screen for the battle-picture tests: tiny solid-colour PNGs written
// by the test and loaded into the image tables by hand, the picture drawn and read back,
// and the back buffer saved as a PNG when a test fails.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "asset_tables_test_util.h"
#include "battle/records.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "screens/battle_renderer.h"
#include "shell/assets.h"

namespace picture {

constexpr uint32_t PICTURE_BLACK = 0x000000;

inline uint32_t rgb(int r, int g, int b) {
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// Writes an RGBA PNG; pixels are 0xAARRGGBB, row by row.
inline bool write_png(const std::string& path, int w, int h, const std::vector<uint32_t>& pixels) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<unsigned char> row(size_t(w) * 4);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint32_t p = pixels[size_t(y) * w + x];
            row[size_t(x) * 4 + 0] = (p >> 16) & 255;
            row[size_t(x) * 4 + 1] = (p >> 8) & 255;
            row[size_t(x) * 4 + 2] = p & 255;
            row[size_t(x) * 4 + 3] = (p >> 24) & 255;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

class PictureTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ASSERT_EQ(sys_init(), 0);
        ASSERT_EQ(gfx_set_draw_target(GFX_BACK_BUFFER), 0);
        gfx_set_blend_mode(GFX_BLEND_NONE, 0);
        gfx_set_tint(255, 255, 255);
        reset_game_state();
        clear_asset_tables();
        // A battle with nobody in it, on a stage without effects.
        for (Player& p : g_players) p.lives = -1;
        for (Weapon& w : g_weapons) w.boom_frame = -1000;
        g_stage = 0;
        g_frame = 600;
        std::memset(g_tile_map, 0, sizeof g_tile_map);
        pixels_.assign(size_t(GFX_SCREEN_W) * GFX_SCREEN_H, 0);
    }

    void TearDown() override {
        if (HasFailure()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string path = std::string(GF_TEST_OUTPUT_DIR) + "/" + info->test_suite_name() +
                               "." + info->name() + ".png";
            kit_test_save_back_buffer_png(path.c_str());
        }
        sys_end();
    }

    // A w x h image of one opaque colour (0xRRGGBB).
    int solid_image(int w, int h, uint32_t color) {
        return image(w, h, std::vector<uint32_t>(size_t(w) * h, 0xFF000000u | color));
    }

    // A w x h image whose top half is `top` and bottom half `bottom`, to see turns.
    int two_tone_image(int w, int h, uint32_t top, uint32_t bottom) {
        std::vector<uint32_t> px(size_t(w) * h);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x)
                px[size_t(y) * w + x] = 0xFF000000u | (y < h / 2 ? top : bottom);
        }
        return image(w, h, px);
    }

    int image(int w, int h, const std::vector<uint32_t>& px) {
        std::string path = std::string(GF_TEST_OUTPUT_DIR) + "/picture_" +
                           std::to_string(++image_count_) + "_" + std::to_string(::getpid()) +
                           ".png";
        EXPECT_TRUE(write_png(path, w, h, px));
        int handle = gfx_load_image(path.c_str(), 0);
        EXPECT_GT(handle, 0) << path;
        std::remove(path.c_str());
        return handle;
    }

    // Clears to black, draws the battle picture and reads it back.
    void draw() {
        gfx_clear_screen();
        draw_battle();
        read();
    }

    void read() { ASSERT_TRUE(kit_test_read_back_buffer(pixels_.data())); }

    uint32_t at(int x, int y) const { return pixels_[size_t(y) * GFX_SCREEN_W + x] & 0xFFFFFFu; }

    // The number of pixels that are not black.
    int lit_count() const {
        int n = 0;
        for (uint32_t p : pixels_) n += (p & 0xFFFFFFu) != 0;
        return n;
    }

    static bool near(uint32_t a, uint32_t b, int tolerance = 2) {
        for (int shift = 0; shift <= 16; shift += 8) {
            int d = int((a >> shift) & 255) - int((b >> shift) & 255);
            if (d > tolerance || d < -tolerance) return false;
        }
        return true;
    }

    std::vector<uint32_t> pixels_;
    int image_count_ = 0;
};

// Prints a colour as hex in failure messages.
inline std::string hex(uint32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", c & 0xFFFFFFu);
    return buf;
}

}  // namespace picture
