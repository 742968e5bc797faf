// Text: CP932 converted to UTF-8 (bad bytes replaced, never overrun), and lines
// drawn in the default Japanese face at their top-left corner, in colour, with
// an edge, from a cache that follows font changes.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "pixel_test_util.h"
#include "private_dir_test_util.h"
#include "platform/internal.h"

namespace {

// Fills the buffer with 0x7F first, so any byte the converter leaves unwritten stays visible; then
// it checks that the returned length n lies in [0, out_size), that out[n] is the terminator and
// that no earlier NUL cuts the string. For "abc" with 256 bytes, n is 3 and out[3] is '\0'.
std::string convert(const char* in, int out_size = 256) {
    std::string out(size_t(out_size), '\x7F');
    const int n = plat_cp932_to_utf8(in, out.data(), out_size);
    EXPECT_GE(n, 0);
    EXPECT_LT(n, out_size);
    EXPECT_EQ(out[size_t(n)], '\0');
    EXPECT_EQ(std::strlen(out.c_str()), size_t(n));
    return out.substr(0, size_t(n));
}

// Turns a char8_t literal into a std::string holding the same bytes, so that u8 literals can be
// compared with the char output of the converter.
std::string u8s(const char8_t* s) {
    return reinterpret_cast<const char*>(s);
}

TEST(TextCp932, ConvertsToUtf8AndReplacesBadBytes) {
    struct Case {
        const char* in;
        std::string expected;
    };
    // A lone byte that cannot start a character becomes one U+FFFD; a lead byte followed by a byte
    // that cannot end it, as in "\x82\x20" or "\x81\x7F", gives one U+FFFD, and the second byte is
    // kept as a character of its own.
    const Case cases[] = {
        {"abc 123", "abc 123"},
        {"繋がったか～！？", u8s(u8"繋がったか～！？")},
        {"HGｺﾞｼｯｸM", u8s(u8"HGｺﾞｼｯｸM")},
        {"ソ表\\", u8s(u8"ソ表\\")},
        {"\x80", u8s(u8"\uFFFD")},
        {"a\x82", u8s(u8"a\uFFFD")},
        {"\x82\x20x", u8s(u8"\uFFFD x")},
        {"\xFF\xFD\xA0ok", u8s(u8"\uFFFD\uFFFD\uFFFDok")},
        {"\x81\x7F\x82\xA0", u8s(u8"\uFFFD\x7Fあ")},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(convert(c.in), c.expected) << c.in;
}

TEST(TextCp932, ShortBuffersAreCutWholeAndTerminated) {
    // Each of these characters takes 3 UTF-8 bytes.
    EXPECT_EQ(convert("あいう", 7), u8s(u8"あい"));
    // Size 7 holds two 3-byte characters plus the terminator (6 + 1); at size 6 the second would
    // leave no room for the NUL, so it is dropped whole rather than cut.
    EXPECT_EQ(convert("あいう", 6), u8s(u8"あ"));
    // U+FFFD also takes 3 bytes, so size 5 holds one replacement and the terminator.
    EXPECT_EQ(convert("\x80\x80\x80", 5), u8s(u8"\uFFFD"));
    EXPECT_EQ(convert("abc", 1), "");
    char untouched = 'z';
    // Size 0 gives the converter no room even for a terminator, so the byte must stay as it was.
    EXPECT_EQ(plat_cp932_to_utf8("abc", &untouched, 0), 0);
    EXPECT_EQ(untouched, 'z');
    // A null input still writes the empty string when there is room for it.
    EXPECT_EQ(plat_cp932_to_utf8(nullptr, &untouched, 1), 0);
    EXPECT_EQ(untouched, '\0');
    EXPECT_EQ(plat_cp932_to_utf8("abc", nullptr, 10), 0);
}

// Each test starts on the ScreenTest screen with the named face at height 20.
class TextDraw : public pixel_test::ScreenTest {
   protected:
    void SetUp() override {
        ScreenTest::SetUp();
        text_set_font_name("HGｺﾞｼｯｸM", -1);
        text_set_font_height(20);
    }
    // The starting values INT_MAX and INT_MIN leave x0 > x1 and count 0 when nothing is lit.
    struct Lit {
        int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN, count = 0;
    };
    // Grabs the screen, then scans every pixel and grows the box over those that differ from
    // background.
    Lit lit(uint32_t background = 0) {
        grab();
        Lit l;
        for (int y = 0; y < GFX_SCREEN_H; ++y) {
            for (int x = 0; x < GFX_SCREEN_W; ++x) {
                if (at(x, y) == background) continue;
                l.x0 = std::min(l.x0, x);
                l.y0 = std::min(l.y0, y);
                l.x1 = std::max(l.x1, x);
                l.y1 = std::max(l.y1, y);
                ++l.count;
            }
        }
        return l;
    }
    // Draws the text in white at (200, 200) on a cleared screen and returns the whole frame, so
    // two texts can be compared pixel for pixel.
    std::vector<uint32_t> picture(const char* text) {
        gfx_clear_screen();
        EXPECT_EQ(text_draw_format(200, 200, gfx_make_color(255, 255, 255), "%s", text), 0);
        grab();
        return pixels_;
    }
};

TEST_F(TextDraw, TopLeftCornerAtThePointInTheGivenColour) {
    ASSERT_EQ(text_draw_format(100, 50, gfx_make_color(255, 0, 0), "Hg繋%d", 7), 0);
    const Lit l = lit();
    ASSERT_GT(l.count, 40);
    // Glyph bearings leave blank columns and rows, so the first lit pixel may sit a few pixels
    // right of and below the point; at height 20 the bottom must stay within 26 rows of it.
    EXPECT_GE(l.x0, 100);
    EXPECT_LE(l.x0, 103);
    EXPECT_GE(l.y0, 50);
    EXPECT_LE(l.y0, 56);
    EXPECT_LE(l.y1, 50 + 26);
    // Every lit pixel must have no green or blue part, and more than 10 must be full red, so the
    // colour is not dimmed everywhere.
    int full = 0;
    for (uint32_t p : pixels_) {
        const uint32_t c = pixel_test::rgb(p);
        if (c == 0) continue;
        EXPECT_EQ(c & 0x00FFFF, 0u);
        full += c == 0xFF0000;
    }
    EXPECT_GT(full, 10);
}

TEST_F(TextDraw, JapaneseGlyphsComeFromAJapaneseFace) {
    // A face without them would draw the same empty box for both.
    const auto a = picture("あ");
    const auto i = picture("い");
    const auto ka = picture("繋");
    EXPECT_NE(a, i);
    EXPECT_NE(a, ka);
    gfx_clear_screen();
    text_draw_format(200, 200, gfx_make_color(255, 255, 255), "あ");
    EXPECT_GT(lit().count, 30);
}

TEST_F(TextDraw, HeightChangesTheFontAndTheCacheFollows) {
    text_draw_format(10, 10, gfx_make_color(255, 255, 255), "HHHH");
    const Lit small = lit();
    ASSERT_EQ(text_set_font_height(40), 0);
    gfx_clear_screen();
    text_draw_format(10, 10, gfx_make_color(255, 255, 255), "HHHH");
    const Lit big = lit();
    // Doubling the height should roughly double the lit box's height, within 4 pixels.
    EXPECT_NEAR(big.y1 - big.y0, 2 * (small.y1 - small.y0), 4);
    EXPECT_GT(big.x1 - big.x0, small.x1 - small.x0 + 20);
    // Zero and negative heights are refused.
    EXPECT_EQ(text_set_font_height(0), -1);
    EXPECT_EQ(text_set_font_height(-5), -1);
}

TEST_F(TextDraw, FormatsLikePrintfAndCutsLongOutput) {
    // "%d:%2.2d" with 1 and 5 formats as "1:05", so both pictures must match exactly.
    EXPECT_EQ(picture("1:05"), ([&] {
                  gfx_clear_screen();
                  text_draw_format(200, 200, gfx_make_color(255, 255, 255), "%d:%2.2d", 1, 5);
                  grab();
                  return pixels_;
              }()));
    const std::string huge(100000, 'W');
    gfx_clear_screen();
    // Output far longer than any line still returns 0 and draws its start.
    EXPECT_EQ(text_draw_format(0, 0, gfx_make_color(255, 255, 255), "%s%s", huge.c_str(), "x"), 0);
    EXPECT_GT(lit().count, 100);
    // A cut that splits a two-byte character draws the rest.
    std::string split(2047, 'i');
    // The lead byte of the last character stands at offset 2047.
    split += "あ";
    gfx_clear_screen();
    EXPECT_EQ(text_draw_format(0, 0, gfx_make_color(255, 255, 255), "%s", split.c_str()), 0);
    EXPECT_GT(lit().count, 100);
}

TEST_F(TextDraw, BadBytesNeverStopTheRest) {
    // Each text mixes bad bytes with good ones; both drawing calls must return 0 and still light
    // pixels.
    for (const char* text : {"\x82",
                             "ab\x80\xFF\xFD"
                             "cd",
                             "\x81\x7F\x82 zz", "\xEB\x40\xEB"}) {
        gfx_clear_screen();
        EXPECT_EQ(text_draw(10, 10, text, gfx_make_color(255, 255, 255), 0), 0);
        EXPECT_EQ(text_draw_format(10, 40, gfx_make_color(255, 255, 255), "%s", text), 0);
        EXPECT_GT(lit().count, 10) << text;
    }
    // An empty text succeeds and draws nothing; a null text or format fails with -1.
    EXPECT_EQ(text_draw(0, 0, "", 0xFFFFFFFFu, 0), 0);
    EXPECT_EQ(text_draw(0, 0, nullptr, 0xFFFFFFFFu, 0), -1);
    EXPECT_EQ(text_draw_format(0, 0, 0xFFFFFFFFu, nullptr), -1);
}

TEST_F(TextDraw, TextDrawPutsAnEdgeInItsEdgeColourAround) {
    text_draw(100, 100, "■", gfx_make_color(255, 255, 255), gfx_make_color(0, 255, 0));
    grab();
    int white = 0, green = 0;
    int left_white = INT_MAX, left_green = INT_MAX;
    for (int y = 90; y < 140; ++y) {
        for (int x = 90; x < 130; ++x) {
            const uint32_t c = at(x, y);
            if (c == 0xFFFFFF) {
                ++white;
                left_white = std::min(left_white, x);
            } else if (c == 0x00FF00) {
                ++green;
                left_green = std::min(left_green, x);
            }
        }
    }
    EXPECT_GT(white, 5);
    EXPECT_GT(green, 5);
    // The edge is one pixel wide: its leftmost pixel sits just left of the leftmost fill pixel.
    EXPECT_EQ(left_green, left_white - 1);

    // Edge colour 0 over a lit background: a dark ring round the letter.
    fill_screen(0x808080);
    text_draw(300, 100, "■", gfx_make_color(255, 255, 255), 0);
    grab();
    int dark = 0;
    for (int y = 90; y < 140; ++y) {
        for (int x = 290; x < 330; ++x) dark += at(x, y) == 0;
    }
    EXPECT_GT(dark, 5);
}

TEST_F(TextDraw, ManyDifferentLinesKeepDrawingRight) {
    const auto first = picture("line 0 最初");
    // Draws 299 different lines so the cache holds many entries; the first line must then draw
    // exactly as before.
    for (int i = 1; i < 300; ++i) {
        gfx_clear_screen();
        text_draw_format(0, 0, gfx_make_color(255, 255, 255), "line %d", i);
    }
    EXPECT_EQ(picture("line 0 最初"), first);
}

// With no font to be had (fontconfig given a configuration without a single font), every
// text is left out and Log.txt says why, once.
class TextWithoutFonts : public TextDraw {
   protected:
    void SetUp() override {
        // The empty configuration must be in place before TextDraw::SetUp starts the kit, because
        // fonts are looked up there; the private directory gives this test its own Log.txt.
        const char* old = std::getenv("FONTCONFIG_FILE");
        had_config_ = old != nullptr;
        if (had_config_) old_config_ = old;
        const std::string config = std::string(GF_TEST_OUTPUT_DIR) + "/no-fonts.conf";
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        ASSERT_TRUE(dir_.enter("text-without-fonts"));  // a Log.txt of its own
        TextDraw::SetUp();
    }
    void TearDown() override {
        // The variable is restored only after the kit has shut down, so the next start reads the
        // normal configuration.
        TextDraw::TearDown();  // the kit's shut-down lets fontconfig read its settings afresh
        dir_.leave();
        if (had_config_) {
            setenv("FONTCONFIG_FILE", old_config_.c_str(), 1);
        } else {
            unsetenv("FONTCONFIG_FILE");
        }
    }
    static std::string log_text() { return read_log_text(); }
    PrivateWorkDir dir_;
    bool had_config_ = false;
    std::string old_config_;
};

TEST_F(TextWithoutFonts, TextIsLeftOutAndTheLogSaysSoOnce) {
    const char* const said = "no font could be opened";
    // The message is absent before any drawing, so it comes from the draws below; it must then
    // appear exactly once and name the 20-pixel height set in SetUp.
    EXPECT_EQ(log_text().find(said), std::string::npos);
    text_draw_format(100, 50, gfx_make_color(255, 255, 255), "Hg繋%d", 7);
    text_draw(100, 100, "あ", gfx_make_color(255, 255, 255), 0);
    EXPECT_EQ(lit().count, 0);
    const std::string log = log_text();
    const size_t at_line = log.find(said);
    ASSERT_NE(at_line, std::string::npos) << log;
    EXPECT_EQ(log.find(said, at_line + 1), std::string::npos) << log;
    EXPECT_NE(log.find("20 pixels"), std::string::npos) << log;
}

}  // namespace
