// The picture in a real X window (Xvfb) is the back buffer that the other tests read:
// pixel for pixel in a 640 x 480 window, scaled with black bars beside or above and
// below it in a resized window and in full screen on a wide screen. The renderer is
// the game's own choice: on an X server without a graphics card, SDL's software renderer
// on X itself, and Log.txt says which and why. The window is read with
// ImageMagick's import. Skipped where Xvfb, xdotool or import is missing.
//
// The kit runs in a child process: X's libraries leave blocks behind that no leak
// suppression can name, and the child ends without the leak check.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

#include "child_process_test_util.h"

namespace {

constexpr int SCREEN_W = 1280;  // wider than 4:3, so that full screen has bars
constexpr int SCREEN_H = 800;
constexpr int CHILD_LIMIT_S = 90;

// Runs an X tool on the display, bounded in time.
std::string x_tool(const std::string& display, const std::string& command) {
    return run("DISPLAY=" + display + " timeout 20 " + command);
}

std::string game_window_id(const std::string& display) {
    std::string id = x_tool(display, "xdotool search --name '^Glimmerfray$' 2>/dev/null");
    return id.substr(0, id.find('\n'));
}

struct Picture {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB, row by row
    uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(w) + size_t(x)]; }
};

// Reads a binary PPM with 8-bit samples.
bool read_ppm(const std::string& path, Picture& out) {
    std::ifstream f(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    f >> magic >> out.w >> out.h >> maxval;
    f.get();
    if (!f || magic != "P6" || maxval != 255 || out.w <= 0 || out.h <= 0) return false;
    std::vector<unsigned char> bytes(size_t(out.w) * size_t(out.h) * 3);
    f.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!f) return false;
    out.rgb.resize(size_t(out.w) * size_t(out.h));
    for (size_t i = 0; i < out.rgb.size(); ++i) {
        out.rgb[i] =
            uint32_t(bytes[i * 3]) << 16 | uint32_t(bytes[i * 3 + 1]) << 8 | bytes[i * 3 + 2];
    }
    return true;
}

// What the child found; the parent turns it into test failures.
struct Report {
    std::string problems;
    void fail(const std::string& what) { problems += what + "\n"; }
};

// A picture with detail everywhere: the title background, a character turned and
// scaled, and boxes blended over it.
void draw_scene() {
    gfx_clear_screen();
    static int background = 0;
    static int walker = 0;
    if (background <= 0) {
        background =
            gfx_load_image((std::string(GF_RUN_DIR) + "/画像/背景/トップ画面.png").c_str(), 0);
        walker = gfx_load_image((std::string(GF_RUN_DIR) + "/画像/キャラ/旅人.png").c_str(), 0);
    }
    gfx_draw_image_rotated(320, 240, 1.0, 0.0, background, 1, 0);
    gfx_draw_image_rotated(200, 300, 2.5, 0.6, walker, 1, 0);
    gfx_set_blend_mode(GFX_BLEND_ALPHA, 128);
    gfx_draw_rect(400, 50, 600, 200, gfx_make_color(255, 40, 0), 1);
    gfx_set_blend_mode(GFX_BLEND_ADD, 200);
    gfx_draw_rect(20, 380, 620, 470, gfx_make_color(0, 90, 255), 1);
    gfx_set_blend_mode(GFX_BLEND_NONE, 0);
    // The edges of the picture, which a scaled copy must not lose.
    gfx_draw_rect(0, 0, 640, 1, gfx_make_color(255, 255, 0), 1);
    gfx_draw_rect(0, 479, 640, 480, gfx_make_color(0, 255, 255), 1);
}

// The 4:3 picture inside each window size the test shows, worked out by hand: the largest
// 640 x 480 shape that fits, centred, its size and offset rounded down.
struct WindowBox {
    int w, h;
    SDL_Rect box;
};
constexpr WindowBox WINDOW_BOXES[] = {
    {640, 480, {0, 0, 640, 480}},      // pixel for pixel
    {1000, 500, {167, 0, 666, 500}},   // wide: 500 * 4 / 3 = 666.7 across, bars of 167 and 167
    {700, 760, {0, 117, 700, 525}},    // tall: 700 * 3 / 4 = 525 down, bars of 117 and 118
    {1280, 800, {107, 0, 1066, 800}},  // the full screen: 1066.7 across, bars of 107 and 107
};
static_assert(SCREEN_W == 1280 && SCREEN_H == 800);

// The expected box of a window size; w 0 when the table has none.
SDL_Rect expected_box(int w, int h) {
    for (const WindowBox& b : WINDOW_BOXES) {
        if (b.w == w && b.h == h) return b.box;
    }
    return SDL_Rect{0, 0, 0, 0};
}

// The window's picture against the back buffer: black outside the 4:3 box; inside it the
// back buffer, pixel for pixel at 640 x 480, or a pixel of the back buffer next to the
// one each window pixel maps to when scaled.
void compare(const char* what, const Picture& shown, const std::vector<uint32_t>& back,
             Report& report) {
    const SDL_Rect box = expected_box(shown.w, shown.h);
    if (box.w == 0) {
        report.fail(std::string(what) + ": no expected picture box for a " +
                    std::to_string(shown.w) + "x" + std::to_string(shown.h) + " window");
        return;
    }
    const bool exact = box.w == GFX_SCREEN_W && box.h == GFX_SCREEN_H;
    int bars_wrong = 0;
    int picture_wrong = 0;
    std::string first;
    for (int y = 0; y < shown.h; ++y) {
        for (int x = 0; x < shown.w; ++x) {
            const uint32_t got = shown.at(x, y);
            const SDL_Point p{x, y};
            if (!SDL_PointInRect(&p, &box)) {
                bars_wrong += got != 0;
                continue;
            }
            const int sx = int((int64_t(x - box.x) * 2 + 1) * GFX_SCREEN_W / (2 * box.w));
            const int sy = int((int64_t(y - box.y) * 2 + 1) * GFX_SCREEN_H / (2 * box.h));
            bool found = false;
            const int reach = exact ? 0 : 1;
            for (int dy = -reach; dy <= reach && !found; ++dy) {
                for (int dx = -reach; dx <= reach && !found; ++dx) {
                    const int bx = sx + dx;
                    const int by = sy + dy;
                    if (bx < 0 || by < 0 || bx >= GFX_SCREEN_W || by >= GFX_SCREEN_H) continue;
                    found = (back[size_t(by) * GFX_SCREEN_W + size_t(bx)] & 0xFFFFFF) == got;
                }
            }
            if (!found && first.empty()) {
                char line[160];
                std::snprintf(line, sizeof line,
                              " first at (%d, %d): %06X, back buffer (%d, %d) %06X", x, y, got, sx,
                              sy, back[size_t(sy) * GFX_SCREEN_W + size_t(sx)] & 0xFFFFFF);
                first = line;
            }
            picture_wrong += !found;
        }
    }
    if (bars_wrong + picture_wrong > 0) {
        report.fail(std::string(what) + ": " + std::to_string(shown.w) + "x" +
                    std::to_string(shown.h) + " window, " + std::to_string(bars_wrong) +
                    " bar pixels not black, " + std::to_string(picture_wrong) +
                    " picture pixels not the back buffer's" + first);
    }
}

// Draws, presents and reads both the back buffer and the window.
bool show_and_capture(const std::string& display, const std::string& path, Picture& shown,
                      std::vector<uint32_t>& back, Report& report) {
    for (int i = 0; i < 3; ++i) {
        if (sys_pump_messages() != 0) {
            report.fail("the window closed");
            return false;
        }
        draw_scene();
        gfx_present();
    }
    back.assign(size_t(GFX_SCREEN_W) * GFX_SCREEN_H, 0);
    if (!kit_test_read_back_buffer(back.data())) {
        report.fail("no back buffer");
        return false;
    }
    const std::string id = game_window_id(display);
    if (id.empty()) {
        report.fail("no game window");
        return false;
    }
    std::remove(path.c_str());
    x_tool(display, "import -window " + id + " -depth 8 ppm:" + path + " 2>&1");
    if (!read_ppm(path, shown)) {
        report.fail("the window could not be read into " + path);
        return false;
    }
    return true;
}

// Pumps the window's events until SDL has seen the window take the size the X server
// gave it (bounded: a wrong size is then reported by the checks of the picture).
void wait_for_window_size(int want_w, int want_h) {
    const double end = now_s() + 20;
    int w = 0, h = 0;
    while (now_s() < end && (w != want_w || h != want_h)) {
        sys_pump_messages();
        SDL_GetWindowSize(plat_window(), &w, &h);
        usleep(20000);
    }
}

bool start_kit(bool windowed, Report& report) {
    ChangeWindowMode(windowed ? 1 : 0);
    if (sys_init() != 0 || sys_set_window_title("Glimmerfray") != 0 ||
        sys_set_window_resizable(1, 1) != 0) {
        report.fail("the kit did not start");
        return false;
    }
    kit_test_set_present_pacing(false);
    // SDL quietly falls back to its offscreen driver where X cannot be reached.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) {
        report.fail(std::string("video driver ") + (driver ? driver : "none") + ", not x11");
    }
    // No graphics card: OpenGL is a software rasteriser at best.
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(plat_renderer(), &info) != 0 ||
        std::strcmp(info.name, "software") != 0) {
        report.fail(std::string("renderer ") + (info.name ? info.name : "none") + ", not software");
    }
    return true;
}

void child_checks(const std::string& display, const std::string& dir, Report& report) {
    Picture shown;
    std::vector<uint32_t> back;
    if (!start_kit(true, report)) return;
    if (show_and_capture(display, dir + "/window.ppm", shown, back, report)) {
        if (shown.w != GFX_SCREEN_W || shown.h != GFX_SCREEN_H) {
            report.fail("the window is " + std::to_string(shown.w) + "x" + std::to_string(shown.h));
        }
        compare("640 x 480 window", shown, back, report);
    }
    // Resized as a window manager or a player would, not by the game.
    for (const char* size : {"1000 500", "700 760"}) {
        const std::string id = game_window_id(display);
        // At the screen's corner, so that the whole window is on the screen to be read.
        x_tool(display, "xdotool windowmove " + id + " 0 0 windowsize " + id + " " + size);
        int want_w = 0, want_h = 0;
        std::sscanf(size, "%d %d", &want_w, &want_h);
        wait_for_window_size(want_w, want_h);
        if (show_and_capture(display, dir + "/resized.ppm", shown, back, report)) {
            compare("resized window", shown, back, report);
        }
    }
    sys_end();

    if (!start_kit(false, report)) return;
    // Without a window manager nobody makes the window as large as the screen: the test
    // does what one would, and the game must fill it with its picture and bars.
    const std::string id = game_window_id(display);
    x_tool(display, "xdotool windowmove " + id + " 0 0 windowsize " + id + " " +
                        std::to_string(SCREEN_W) + " " + std::to_string(SCREEN_H));
    wait_for_window_size(SCREEN_W, SCREEN_H);
    if (show_and_capture(display, dir + "/full_screen.ppm", shown, back, report)) {
        if (shown.w != SCREEN_W || shown.h != SCREEN_H) {
            report.fail("full screen is " + std::to_string(shown.w) + "x" +
                        std::to_string(shown.h));
        }
        compare("full screen", shown, back, report);
    }
    sys_end();
}

TEST(PlatformXvfb, TheWindowShowsTheBackBufferLetterboxedAtEverySize) {
    for (const char* tool : {"Xvfb", "xdotool", "import"}) {
        if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
    }
    Child xvfb;
    std::string why;
    const std::string display =
        start_xvfb(xvfb, std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H) + "x24", &why);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start: " << why;

    const std::string dir = std::string(GF_TEST_OUTPUT_DIR) + "/xvfb_picture";
    mkdir(dir.c_str(), 0755);
    const std::string report_path = dir + "/report.txt";
    const std::string log_path = dir + "/Log.txt";
    std::remove(report_path.c_str());
    std::remove(log_path.c_str());
    Child game;
    game.pid = fork();
    ASSERT_GE(game.pid, 0);
    if (game.pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        // The game's own choice of renderer, as a player gets it.
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_RENDER_DRIVER");
        if (chdir(dir.c_str()) != 0) _exit(91);
        Report report;
        child_checks(display, dir, report);
        std::ofstream(report_path) << report.problems;
        _exit(report.problems.empty() ? 0 : 1);
    }
    int status = 0;
    const double end = now_s() + CHILD_LIMIT_S;
    bool ended = false;
    while (!ended && now_s() < end) {
        ended = waitpid(game.pid, &status, WNOHANG) == game.pid;
        if (!ended) usleep(50000);
    }
    ASSERT_TRUE(ended) << "the checks did not end in time";
    game.pid = -1;
    const std::string log = read_file(log_path);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << read_file(report_path) << "Log.txt:\n"
        << log;
    // Log.txt names the renderer and why: the software one, as there is no graphics card.
    const size_t named = log.find("renderer: ");
    ASSERT_NE(named, std::string::npos) << log;
    const std::string line = log.substr(named, log.find('\n', named) - named);
    EXPECT_NE(line.find(": software renderer"), std::string::npos) << line;
    EXPECT_NE(log.find("video driver x11, renderer software"), std::string::npos) << log;
    std::printf("%s\n", line.c_str());
}

}  // namespace
