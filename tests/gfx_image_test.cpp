// PNG images: every colour type comes out as RGBA, sheets are cut into cells,
// CP932 paths reach UTF-8 files, and bad files give -1 without harm.
#include <climits>
#include <cstring>
#include <fstream>

#include "pixel_test_util.h"
#include "platform/image.h"

namespace {

using pixel_test::PngSpec;

// One decode check: the PNG that `spec` describes, the `has_alpha` the decoder must report, and
// every pixel in row order, with the alpha byte on top so that opaque pixels start with FF.
struct DecodeCase {
    const char* name;
    PngSpec spec;
    bool has_alpha;
    std::vector<uint32_t> expected;  // 0xAARRGGBB, row by row
};

// Sets only size, colour type, depth and raw sample bytes; palette, tRNS and interlacing keep the
// PngSpec defaults until a case sets them.
PngSpec make(int w, int h, int type, int depth, std::vector<uint8_t> samples) {
    PngSpec spec;
    spec.width = w;
    spec.height = h;
    spec.color_type = type;
    spec.bit_depth = depth;
    spec.samples = std::move(samples);
    return spec;
}

std::vector<DecodeCase> decode_cases() {
    std::vector<DecodeCase> cases;
    // Indices 0, 1 and 2 pick the palette entries in turn. With no tRNS every pixel is opaque and
    // `has_alpha` stays false; entry {10, 20, 30} becomes 0xFF0A141E.
    PngSpec palette = make(3, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2});
    palette.palette = {{10, 20, 30}, {0, 0, 0}, {250, 128, 1}};
    cases.push_back({"palette", palette, false, {0xFF0A141E, 0xFF000000, 0xFFFA8001}});

    // At 4 bits two indices share a byte, high nibble first. 0x01 gives indices 0 and 1, and 0x20
    // gives index 2 plus an unused padding nibble. tRNS then gives entry 0 alpha 0x80 and entry 1
    // alpha 0.
    PngSpec palette_trns = make(3, 1, PNG_COLOR_TYPE_PALETTE, 4, {0x01, 0x20});
    palette_trns.palette = {{10, 20, 30}, {0, 0, 0}, {250, 128, 1}};
    palette_trns.trns = {128, 0};  // entry 2 has no alpha given: opaque
    cases.push_back(
        {"palette 4-bit tRNS", palette_trns, true, {0x800A141E, 0x00000000, 0xFFFA8001}});

    // 0xA0 is 1010 0000, so the four 1-bit samples are 1, 0, 1, 0; sample 1 widens to 255, giving
    // white, black, white, black.
    PngSpec gray1 = make(4, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0});
    cases.push_back({"gray 1-bit", gray1, false, {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000}});

    // tRNS for gray is one 16-bit big-endian sample, here 77. The pixel of exactly 77 (0x4D) turns
    // fully clear, while 78 stays opaque.
    PngSpec gray_trns = make(2, 1, PNG_COLOR_TYPE_GRAY, 8, {77, 78});
    gray_trns.trns = {0, 77};
    cases.push_back({"gray tRNS", gray_trns, true, {0x004D4D4D, 0xFF4E4E4E}});

    // Gray 200 is copied to R, G and B, and 64 becomes alpha: 0x40C8C8C8.
    cases.push_back(
        {"gray alpha", make(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {200, 64}), true, {0x40C8C8C8}});
    // Each 16-bit sample keeps only its high byte: 0x1234, 0xABCD and 0x00FF give 0x12, 0xAB and
    // 0x00. The low 0xFF of blue does not round it up.
    cases.push_back({"rgb 16-bit",
                     make(1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF}),
                     false,
                     {0xFF12AB00}});
    // Alpha 0x7FFF keeps only its high byte, 0x7F, and 0x0100 gives blue 0x01.
    cases.push_back(
        {"rgba 16-bit",
         make(1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0xFF, 0x00, 0x80, 0x00, 0x01, 0x00, 0x7F, 0xFF}),
         true,
         {0x7FFF8001}});

    // The tRNS colour is (10, 20, 30) in 16-bit samples. Only the first pixel matches it exactly
    // and turns clear; the second differs in blue alone (31) and stays opaque.
    PngSpec rgb_trns = make(2, 1, PNG_COLOR_TYPE_RGB, 8, {10, 20, 30, 10, 20, 31});
    rgb_trns.trns = {0, 10, 0, 20, 0, 30};
    cases.push_back({"rgb tRNS", rgb_trns, true, {0x000A141E, 0xFF0A141F}});

    // Interlaced: a 9 x 7 pattern, so that every Adam7 pass holds pixels.
    std::vector<uint32_t> pattern;
    // The largest step, 62 × 0x030507 = 0xBB37B2, still fits in 24 bits. Each pixel therefore
    // keeps alpha FF, and each of the 63 colours differs from the others, since the values only
    // grow.
    for (int i = 0; i < 9 * 7; ++i) pattern.push_back(0xFF000000u | uint32_t(i * 0x030507));
    // The RGBA spec is built from `pattern` itself, so the decoded pixels must equal the input.
    PngSpec interlaced = pixel_test::rgba_png(9, 7, pattern);
    interlaced.interlaced = true;
    cases.push_back({"interlaced", interlaced, true, pattern});
    // The bytes hold 2-bit samples 0 1 2, 1 2 3 and 3 2 1, each row padded to a byte. The samples
    // widen by 85 to 00, 55, AA and FF. At 3 × 3 some Adam7 passes, such as the second, which
    // starts at column 4, hold no pixels.
    PngSpec interlaced_gray = make(3, 3, PNG_COLOR_TYPE_GRAY, 2, {0x1B, 0x6C, 0xE4});
    interlaced_gray.interlaced = true;
    cases.push_back({"interlaced gray 2-bit",
                     interlaced_gray,
                     false,
                     {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF,
                      0xFFFFFFFF, 0xFFAAAAAA, 0xFF555555}});
    return cases;
}

std::vector<uint8_t> read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The stream opens in truncating mode, so bytes from an earlier, longer case cannot linger.
void write_all(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Round trip: the test helper writes each spec to disk, and the bytes read back go through the
// in-memory decoder instead of the file loader.
TEST(GfxPngDecode, EveryKindComesOutAsRgba) {
    pixel_test::TempDir dir("decode");
    for (const DecodeCase& c : decode_cases()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("case.png");
        ASSERT_TRUE(pixel_test::write_png(path, c.spec));
        const std::vector<uint8_t> bytes = read_all(path);
        PlatImage image;
        ASSERT_TRUE(plat_decode_png(bytes.data(), bytes.size(), &image));
        EXPECT_EQ(image.width, c.spec.width);
        EXPECT_EQ(image.height, c.spec.height);
        EXPECT_EQ(image.has_alpha, c.has_alpha);
        // The decoder gives 4 bytes per pixel in R, G, B, A order. The size is checked first so
        // that the loop below cannot read past the buffer.
        ASSERT_EQ(image.rgba.size(), c.expected.size() * 4);
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Repacks R, G, B, A into 0xAARRGGBB to match `expected`.
            const uint32_t got = (uint32_t(image.rgba[i * 4 + 3]) << 24) |
                                 (uint32_t(image.rgba[i * 4]) << 16) |
                                 (uint32_t(image.rgba[i * 4 + 1]) << 8) | image.rgba[i * 4 + 2];
            EXPECT_EQ(got, c.expected[i]) << "pixel " << i;
        }
    }
}

// A PNG chunk with its CRC.
void put_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    // PNG stores lengths and CRCs big-endian.
    auto put32 = [&](uint32_t v) {
        for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
    };
    put32(uint32_t(data.size()));
    // The CRC covers the type and data but not the length, so it starts after the length bytes.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = start; i < out.size(); ++i) {
        crc ^= out[i];
        // This is bitwise CRC-32 with the reflected polynomial. `0u - (crc & 1u)` is all ones when
        // the low bit is set and zero otherwise, so the polynomial is XORed in only for odd
        // values.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put32(crc ^ 0xFFFFFFFFu);
}

// Signature and header only, declaring w x h RGBA, then an empty IDAT and IEND.
std::vector<uint8_t> header_only(uint32_t w, uint32_t h) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    for (uint32_t v : {w, h}) {
        for (int s = 24; s >= 0; s -= 8) ihdr.push_back(uint8_t(v >> s));
    }
    // Bit depth 8, colour type 6 (RGBA), then zero compression, filter and interlace.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    put_chunk(out, "IHDR", ihdr);
    // An empty IDAT carries no pixels, so even a header within every limit (the "largest side, no
    // data" case) must still fail to decode.
    put_chunk(out, "IDAT", {});
    put_chunk(out, "IEND", {});
    return out;
}

class GfxImageLoad : public pixel_test::ScreenTest {};

TEST_F(GfxImageLoad, BadFilesGiveMinusOne) {
    ASSERT_TRUE(
        pixel_test::write_png(dir_.file("good.png"), pixel_test::solid_png(16, 16, 0xFF336699u)));
    const std::vector<uint8_t> good = read_all(dir_.file("good.png"));
    ASSERT_GT(good.size(), 60u);
    // Copies the good file and overwrites one byte. In PNG layout, offset 25 is the IHDR colour
    // type and 29 the first byte of its CRC.
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> bytes = good;
        bytes[at] = value;
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"cut in the pixels", std::vector<uint8_t>(good.begin(), good.end() - 20)},
        {"header CRC wrong", with(29, uint8_t(good[29] ^ 0x55))},
        {"pixel data garbled", with(45, uint8_t(good[45] ^ 0xFF))},
        {"bad colour type", with(25, 5)},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '\n'}},
        {"huge header", header_only(100000, 100000)},
        {"too wide", header_only(PLAT_IMAGE_MAX_SIDE + 1, 1)},
        {"too many pixels", header_only(4097, 4097)},
        {"zero size", header_only(0, 5)},
        {"largest side, no data", header_only(PLAT_IMAGE_MAX_SIDE, 1)},
    };
    // Each bad file must fail three ways: in the file loader, in the cell loader, and in the
    // in-memory decoder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_all(dir_.file("bad.png"), c.bytes);
        EXPECT_EQ(gfx_load_image(dir_.file("bad.png").c_str(), 0), -1);
        // Sentinel values: a failed cell load must leave the caller's array untouched.
        int cells[2] = {7, 7};
        EXPECT_EQ(gfx_load_image_cells(dir_.file("bad.png").c_str(), 2, 2, 1, 1, 1, cells, 0), -1);
        EXPECT_EQ(cells[0], 7);
        PlatImage image;
        EXPECT_FALSE(plat_decode_png(c.bytes.data(), c.bytes.size(), &image));
        // A failed decode must also leave no partial pixels behind.
        EXPECT_TRUE(image.rgba.empty());
    }
    EXPECT_EQ(gfx_load_image(dir_.file("missing.png").c_str(), 0), -1);
    EXPECT_EQ(gfx_load_image(dir_.path().string().c_str(), 0), -1);  // a directory
    EXPECT_EQ(gfx_load_image("", 0), -1);
    EXPECT_EQ(gfx_load_image(nullptr, 0), -1);
    // The good file still loads, so each failure above comes from its bytes or path, not from the
    // fixture.
    EXPECT_GT(gfx_load_image(dir_.file("good.png").c_str(), 0), 0);
}

TEST_F(GfxImageLoad, CellsAreCutLeftToRightRowByRow) {
    // A 4 x 2 sheet of 3 x 2 cells, cell n in colour n, and a spare column and row.
    const uint32_t colors[8] = {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000,
                                0xFF500000, 0xFF600000, 0xFF700000, 0xFF800000};
    // White fills all of 13 × 5, and only the top-left 12 × 4 gets cell colours. A cell cut a
    // pixel too wide or too tall would therefore pick up white. For example, pixel (7, 3) is in
    // row 1, column 2, so it takes colour 6.
    std::vector<uint32_t> sheet(13 * 5, 0xFFFFFFFFu);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 12; ++x) sheet[size_t(y * 13 + x)] = colors[(y / 2) * 4 + x / 3];
    }
    const std::string path = dir_.file("sheet.png");
    ASSERT_TRUE(pixel_test::write_png(path, pixel_test::rgba_png(13, 5, sheet)));

    int cells[8] = {};
    // The arguments are 8 cells, 4 across, 2 down, each 3 × 2.
    ASSERT_EQ(gfx_load_image_cells(path.c_str(), 8, 4, 2, 3, 2, cells, 0), 0);
    for (int i = 0; i < 8; ++i) {
        ASSERT_GT(cells[i], 0);
        // With the pivot at (0, 0) and scale 1, cell i covers x 10+10i to 12+10i and y 10 to 11.
        gfx_draw_image_rotated_pivot(10 + 10 * i, 10, 0, 0, 1.0, 0.0, cells[i], 1, 0);
    }
    // One cell freed leaves the others of its sheet.
    ASSERT_EQ(gfx_delete_image(cells[0]), 0);
    gfx_draw_image_rotated_pivot(10, 30, 0, 0, 1.0, 0.0, cells[1], 1, 0);
    grab();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(at(10 + 10 * i, 10), colors[i] & 0xFFFFFF) << "cell " << i;
        EXPECT_EQ(at(12 + 10 * i, 11), colors[i] & 0xFFFFFF) << "cell " << i;
        // The pixel one past a 3-wide cell must stay black.
        EXPECT_EQ(at(13 + 10 * i, 10), 0u) << "cell " << i;
    }
    EXPECT_EQ(at(10, 30), colors[1] & 0xFFFFFF);

    // Fewer cells than the grid holds: the first ones.
    int six[6] = {};
    ASSERT_EQ(gfx_load_image_cells(path.c_str(), 6, 4, 2, 3, 2, six, 0), 0);
    gfx_clear_screen();
    // six[5] is the sixth cell, row 1, column 1, and so colour 5.
    gfx_draw_image_rotated_pivot(10, 10, 0, 0, 1.0, 0.0, six[5], 1, 0);
    grab();
    EXPECT_EQ(at(10, 10), colors[5] & 0xFFFFFF);

    struct Bad {
        int total, across, down, w, h;
    };
    // Each is rejected for one reason: 9 cells in a grid of 8, 5 × 3 = 15 or 4 × 4 = 16 columns in
    // a 13-wide sheet, 2 × 3 = 6 rows in 5, a zero or negative count or size, or INT_MAX products
    // that overflow an int.
    const Bad bads[] = {
        {9, 4, 2, 3, 2},  {8, 5, 2, 3, 2},
        {8, 4, 2, 4, 2},  {8, 4, 2, 3, 3},
        {0, 4, 2, 3, 2},  {8, 0, 2, 3, 2},
        {8, 4, 2, 0, 2},  {-1, 4, 2, 3, 2},
        {8, 4, 2, -3, 2}, {INT_MAX, INT_MAX, INT_MAX, 1, 1},
    };
    for (const Bad& b : bads) {
        int out[8] = {5, 5, 5, 5, 5, 5, 5, 5};
        EXPECT_EQ(gfx_load_image_cells(path.c_str(), b.total, b.across, b.down, b.w, b.h, out, 0),
                  -1)
            << b.total << " " << b.across << " " << b.down << " " << b.w << " " << b.h;
        // A rejected call must not write into the output array.
        EXPECT_EQ(out[0], 5);
    }
    EXPECT_EQ(gfx_load_image_cells(path.c_str(), 8, 4, 2, 3, 2, nullptr, 0), -1);
}

TEST_F(GfxImageLoad, Cp932PathsReachUtf8Files) {
    // The game's path, written here in CP932 bytes; the file on disk has a UTF-8
    // name. "ソ" ends in the byte 0x5C, which must not split the name.
    const std::string folder = dir_.file(reinterpret_cast<const char*>(u8"画像"));
    std::filesystem::create_directories(folder);
    const std::string utf8_name =
        folder + "/" + reinterpret_cast<const char*>(u8"ソ 雑魚キャラ （風）.png");
    ASSERT_TRUE(pixel_test::write_png(utf8_name, pixel_test::solid_png(2, 2, 0xFFFFFFFFu)));
    const std::string cp932_name = dir_.file("画像/ソ 雑魚キャラ （風）.png");
    ASSERT_NE(cp932_name, utf8_name);  // compiled as CP932
    // The loader must map the CP932 path to the UTF-8 file, both for single images and for sheets.
    EXPECT_GT(gfx_load_image(cp932_name.c_str(), 0), 0);
    int cells[2] = {};
    EXPECT_EQ(gfx_load_image_cells(cp932_name.c_str(), 2, 2, 1, 1, 1, cells, 0), 0);
}

TEST_F(GfxImageLoad, NoAlphaChannelMeansBlackIsClear) {
    const int rgb = load(pixel_test::rgb_png(2, 1, {0x000000, 0x010000}), "rgb.png");
    PngSpec palette;
    palette.width = 2;
    palette.height = 1;
    palette.color_type = PNG_COLOR_TYPE_PALETTE;
    palette.samples = {0, 1};
    palette.palette = {{0, 0, 0}, {0, 0, 1}};
    const int pal = load(palette, "pal.png");
    const int gray = load(make(2, 1, PNG_COLOR_TYPE_GRAY, 8, {0, 1}), "gray.png");
    fill_screen(0x808080);
    int y = 10;
    // The three images go in rows 10, 15 and 20. At x = 10 they are drawn with the transparency
    // flag and at x = 20 without it, over mid-gray.
    for (int image : {rgb, pal, gray}) {
        gfx_draw_image_rotated_pivot(10, y, 0, 0, 1.0, 0.0, image, 1, 0);
        gfx_draw_image_rotated_pivot(20, y, 0, 0, 1.0, 0.0, image, 0, 0);
        y += 5;
    }
    grab();
    for (int row : {10, 15, 20}) {
        EXPECT_EQ(at(10, row), 0x808080u) << row;  // black clear with transparency
        EXPECT_NE(at(11, row), 0x808080u) << row;  // nearly black is drawn
        EXPECT_EQ(at(20, row), 0u) << row;         // opaque without it
    }
}

}  // namespace
