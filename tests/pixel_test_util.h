// Shared by the drawing tests: a fixture with the kit started headless, back
// buffer read-back with a screenshot of every failing test, and small PNG files
// written on the spot in any colour type.
#pragma once

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_test.h"

namespace pixel_test {

// 0xRRGGBB of a back buffer pixel.
inline uint32_t rgb(uint32_t argb) {
    return argb & 0xFFFFFFu;
}
inline int red(uint32_t c) {
    return int((c >> 16) & 255);
}
inline int green(uint32_t c) {
    return int((c >> 8) & 255);
}
inline int blue(uint32_t c) {
    return int(c & 255);
}

struct PngSpec {
    int width = 0;
    int height = 0;
    int color_type = PNG_COLOR_TYPE_RGB_ALPHA;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<uint8_t> samples;  // rows of raw samples as libpng takes them
    std::vector<png_color> palette;
    std::vector<uint8_t> trns;  // palette alphas, or one grey / RGB value (16-bit samples)
};

// Writes `spec` as a PNG file. Returns false if libpng refused.
inline bool write_png(const std::string& path, const PngSpec& spec) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(spec.width), png_uint_32(spec.height), spec.bit_depth,
                 spec.color_type, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) {
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    }
    if (!spec.trns.empty()) {
        if (spec.color_type == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, spec.trns.data(), int(spec.trns.size()), nullptr);
        } else {
            png_color_16 value{};
            auto sample = [&](size_t i) {
                return png_uint_16((spec.trns[i * 2] << 8) | spec.trns[i * 2 + 1]);
            };
            value.gray = sample(0);
            if (spec.trns.size() >= 6) {
                value.red = sample(0);
                value.green = sample(1);
                value.blue = sample(2);
            }
            png_set_tRNS(png, info, nullptr, 0, &value);
        }
    }
    png_write_info(png, info);
    const size_t row_bytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(static_cast<size_t>(spec.height));
    for (int y = 0; y < spec.height; ++y) {
        rows[size_t(y)] = const_cast<png_bytep>(spec.samples.data()) + size_t(y) * row_bytes;
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// An 8-bit RGBA image from 0xAARRGGBB pixels, row by row.
inline PngSpec rgba_png(int w, int h, const std::vector<uint32_t>& argb) {
    PngSpec spec;
    spec.width = w;
    spec.height = h;
    for (uint32_t p : argb) {
        spec.samples.push_back(uint8_t(p >> 16));
        spec.samples.push_back(uint8_t(p >> 8));
        spec.samples.push_back(uint8_t(p));
        spec.samples.push_back(uint8_t(p >> 24));
    }
    return spec;
}

// An 8-bit RGB image (no alpha channel) from 0xRRGGBB pixels.
inline PngSpec rgb_png(int w, int h, const std::vector<uint32_t>& pixels) {
    PngSpec spec;
    spec.width = w;
    spec.height = h;
    spec.color_type = PNG_COLOR_TYPE_RGB;
    for (uint32_t p : pixels) {
        spec.samples.push_back(uint8_t(p >> 16));
        spec.samples.push_back(uint8_t(p >> 8));
        spec.samples.push_back(uint8_t(p));
    }
    return spec;
}

inline PngSpec solid_png(int w, int h, uint32_t argb) {
    return rgba_png(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), argb));
}

// A fresh directory under the test output directory, removed again at the end.
class TempDir {
   public:
    explicit TempDir(const std::string& name) {
        path_ = std::filesystem::path(GF_TEST_OUTPUT_DIR) /
                ("tmp-" + name + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

   private:
    std::filesystem::path path_;
};

// The kit started headless with a cleared back buffer; a failing test leaves its
// picture as <suite>.<test>.png in the test output directory.
class ScreenTest : public ::testing::Test {
   protected:
    void SetUp() override {
        ChangeWindowMode(1);
        ASSERT_EQ(sys_init(), 0);
        kit_test_set_present_pacing(false);
        ASSERT_EQ(gfx_set_draw_target(GFX_BACK_BUFFER), 0);
        ASSERT_EQ(gfx_clear_screen(), 0);
        pixels_.assign(size_t(GFX_SCREEN_W) * GFX_SCREEN_H, 0);
    }
    void TearDown() override {
        if (HasFailure()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string name = std::string(info->test_suite_name()) + "." + info->name();
            for (char& c : name) {
                if (c == '/') c = '_';
            }
            const std::string path = std::string(GF_TEST_OUTPUT_DIR) + "/" + name + ".png";
            if (kit_test_save_back_buffer_png(path.c_str())) {
                std::printf("picture of the failure: %s\n", path.c_str());
            }
        }
        sys_end();
        kit_test_set_present_pacing(true);
    }
    // Reads the back buffer; call after drawing, before at().
    void grab() { ASSERT_TRUE(kit_test_read_back_buffer(pixels_.data())); }
    uint32_t at(int x, int y) const { return rgb(pixels_[size_t(y) * GFX_SCREEN_W + size_t(x)]); }
    // Writes a PNG into this test's directory and loads it.
    int load(const PngSpec& spec, const std::string& name = "fixture.png") {
        const std::string path = dir_.file(name);
        if (!write_png(path, spec)) return -1;
        return gfx_load_image(path.c_str(), 0);
    }
    void fill_screen(uint32_t rgb_color) {
        gfx_draw_rect(0, 0, GFX_SCREEN_W, GFX_SCREEN_H,
                      gfx_make_color(red(rgb_color), green(rgb_color), blue(rgb_color)), 1);
    }

    TempDir dir_{"screen"};
    std::vector<uint32_t> pixels_;
};

// One of the platform's own drawing paths held against SDL's: `toggle` turns it on or off.
class OwnPathTest : public ScreenTest {
   protected:
    explicit OwnPathTest(void (*toggle)(bool)) : toggle_(toggle) {}
    void TearDown() override {
        toggle_(true);
        ScreenTest::TearDown();
    }

    // Draws `scene` with the path on or off and returns the whole back buffer.
    template <typename Scene>
    std::vector<uint32_t> picture(bool ours, Scene scene) {
        toggle_(ours);
        gfx_clear_screen();
        scene();
        gfx_set_blend_mode(GFX_BLEND_NONE, 0);
        gfx_set_tint(255, 255, 255);
        grab();
        return pixels_;
    }

    template <typename Scene>
    void expect_same_as_sdl(Scene scene) {
        const std::vector<uint32_t> ours = picture(true, scene);
        const std::vector<uint32_t> sdl = picture(false, scene);
        int differing = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            if (ours[i] == sdl[i]) continue;
            if (differing++ < 5) {
                ADD_FAILURE() << "pixel (" << i % GFX_SCREEN_W << ", " << i / GFX_SCREEN_W
                              << "): ours " << std::hex << ours[i] << ", SDL's " << sdl[i];
            }
        }
        EXPECT_EQ(differing, 0);
    }

    // A picture of w x h with every colour and alpha, some pixels fully clear.
    int random_image(std::mt19937& rng, int w, int h, bool alpha, const std::string& name) {
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        for (uint32_t& p : px) {
            p = rng();
            if (rng() % 4 == 0) p &= 0x00FFFFFFu;  // clear, or black when keyed
            if (rng() % 4 == 0) p |= 0xFF000000u;
        }
        return load(alpha ? rgba_png(w, h, px) : rgb_png(w, h, px), name);
    }

   private:
    void (*toggle_)(bool);
};

}  // namespace pixel_test
