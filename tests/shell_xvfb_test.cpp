// The real program in a real X window (Xvfb): Escape answers the start-up question with
// No, the window is found by its title, and Esc held on the keyboard quits with exit
// code 0. Skipped where an X tool is missing or the X server has no Japanese core font
// (the question's box cannot show its text without one); an X server that does not
// start or dies is a failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

#include "child_process_test_util.h"

namespace {

TEST(ShellXvfb, EscapeAnswersNoAndEscQuitsTheRealWindow) {
    for (const char* tool : {"Xvfb", "xdotool", "xwininfo", "xlsfonts"}) {
        if (run(std::string("command -v ") + tool).empty()) GTEST_SKIP() << tool << " missing";
    }
    Child xvfb;
    std::string why;
    const std::string display = start_xvfb(xvfb, "1024x768x24", &why);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start: " << why;
    // A server that does not answer has no fonts to list either: that is no reason to skip.
    ASSERT_TRUE(x_server_answers(display))
        << "the X server on " << display << " does not answer; it "
        << (child_running(xvfb) ? "runs" : "has ended");
    if (!x_has_japanese_core_font(display)) {
        GTEST_SKIP() << "the X server has no Japanese core font for the start-up question";
    }
    const std::string x = "DISPLAY=" + display + " ";

    const std::string dir = std::string(GF_TEST_OUTPUT_DIR) + "/xvfb_run";
    mkdir(dir.c_str(), 0755);
    const std::string log = dir + "/Log.txt";
    std::remove(log.c_str());
    Child game;
    game.pid = fork();
    ASSERT_GE(game.pid, 0);
    if (game.pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        setenv("SDL_RENDER_DRIVER", "software", 1);
        // Under X, SDL's D-Bus and X libraries leave blocks behind in libraries they have
        // unloaded by exit, which no suppression can name. The headless smoke test checks
        // the game's own leaks.
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (chdir(dir.c_str()) != 0) _exit(91);
        execl(GF_GAME_BINARY, GF_GAME_BINARY, static_cast<char*>(nullptr));
        _exit(92);
    }
    // The question's box is the only window on the screen; no window manager gives it
    // the focus, so the test does.
    std::string box;
    const bool shown = wait_until(
        [&] {
            std::string tree = run(x + "xwininfo -root -children 2>/dev/null");
            size_t at = tree.find("0x", tree.find("child"));
            if (at == std::string::npos) return false;
            box = tree.substr(at, tree.find(' ', at) - at);
            return true;
        },
        30);
    ASSERT_TRUE(shown) << "the start-up question did not appear; the X server "
                       << (child_running(xvfb) ? "runs" : "has ended") << "; log:\n"
                       << read_file(log);
    // The box may be listed before it takes keys: Escape again while it is still there
    // and the game has not started.
    const auto started = [&] { return read_file(log).find("started") != std::string::npos; };
    const auto box_gone = [&] {
        return run(x + "xwininfo -id " + box + " >/dev/null 2>&1 && echo on").empty();
    };
    bool answered = false;
    for (int i = 0; i < 6 && !answered; ++i) {
        run(x + "timeout 10 xdotool windowfocus --sync " + box + " key Escape 2>/dev/null");
        answered = wait_until([&] { return started() || box_gone(); }, 5);
    }
    ASSERT_TRUE(answered) << "Escape did not answer the start-up question";
    ASSERT_TRUE(wait_until(started, 30)) << read_file(log);
    EXPECT_NE(read_file(log).find("window"), std::string::npos) << read_file(log);
    std::string window;
    ASSERT_TRUE(wait_until(
        [&] {
            window = run(x + "xdotool search --name '^Glimmerfray$' 2>/dev/null");
            return !window.empty();
        },
        20))
        << "no game window; log:\n"
        << read_file(log) << "windows:\n"
        << run(x + "xwininfo -root -tree 2>&1");
    window = window.substr(0, window.find('\n'));
    // Held for a few frames, as a player would; a tap may fall between two key reads. A
    // starved game may read no key state while it is held: Esc again while it runs.
    int status = 0;
    bool ended = false;
    for (int i = 0; i < 5 && !ended; ++i) {
        run(x + "xdotool windowfocus --sync " + window + " keydown Escape; sleep 0.1; " + x +
            "xdotool keyup Escape");
        ended = wait_until([&] { return waitpid(game.pid, &status, WNOHANG) == game.pid; }, 6);
    }
    ASSERT_TRUE(ended) << "the game did not quit on Esc";
    game.pid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
