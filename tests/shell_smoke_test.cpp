// The real program, started headless: no display for the start-up question (so it runs
// full screen on the dummy driver), asked to quit by the system, ends with exit code 0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// <chrono> cannot be compiled with the game's CP932 strings; the clock is read directly.
double now_s() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void sleep_ms(int ms) {
    usleep(useconds_t(ms) * 1000);
}

// Waits up to limit for the child to end; returns its wait status, or -1 on timeout.
int wait_for(pid_t pid, double limit_s) {
    double end = now_s() + limit_s;
    while (now_s() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        sleep_ms(20);
    }
    return -1;
}

// A run directory of the test's own, with the game's data linked in: other tests run the
// game in the shared one at the same time, and their Log.txt is not this run's.
std::string private_run_dir(const char* name) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(GF_TEST_OUTPUT_DIR) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const fs::directory_entry& entry : fs::directory_iterator(GF_RUN_DIR)) {
        if (entry.path().filename() != "Log.txt") {
            fs::create_symlink(entry.path(), dir / entry.path().filename());
        }
    }
    return dir.string();
}

TEST(ShellSmoke, HeadlessProgramQuitsWithExitCodeZero) {
    const std::string dir = private_run_dir("smoke_run");
    const std::string log = dir + "/Log.txt";
    {
        std::ofstream old(log);
        old << "left over from an earlier run\n";
    }
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // No display: the start-up box cannot show, so the game takes full screen.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (chdir(dir.c_str()) != 0) _exit(90);
        execl(GF_GAME_BINARY, GF_GAME_BINARY, static_cast<char*>(nullptr));
        _exit(91);
    }
    bool started = false;
    double end = now_s() + 60;
    while (!started && now_s() < end) {
        started = read_file(log).find("started") != std::string::npos;
        int status = 0;
        if (!started && waitpid(pid, &status, WNOHANG) == pid) {
            FAIL() << "the game ended before it started, status " << status;
        }
        sleep_ms(20);
    }
    EXPECT_TRUE(started) << read_file(log);
    std::string contents = read_file(log);
    EXPECT_EQ(contents.find("left over"), std::string::npos) << "Log.txt was not re-created";
    EXPECT_NE(contents.find("full screen"), std::string::npos) << contents;
    // Let it run a few passes, then ask it to quit the way a desktop would.
    sleep_ms(300);
    ASSERT_EQ(kill(pid, SIGTERM), 0);
    int status = wait_for(pid, 30);
    if (status == -1) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "the game did not quit";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(read_file(log).find("ended"), std::string::npos);
}

}  // namespace
