// Small helpers of the tests that run other programs (Xvfb, X tools, the game itself):
// a monotonic clock in seconds, a command's output, a file's text, a bounded wait, and a
// child process that is killed and reaped when the test leaves it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <string>

inline double now_s() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline std::string run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Polls until check() holds or the time is up.
template <typename F>
bool wait_until(F check, double limit_s) {
    double end = now_s() + limit_s;
    while (now_s() < end) {
        if (check()) return true;
        usleep(50000);
    }
    return false;
}

struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Starts a private X server with one screen of the given size (for example
// "1024x768x24"), listening on no TCP port; returns its display name (":N"), or an empty
// name when it did not start.
inline std::string start_xvfb(Child& xvfb, const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    xvfb.pid = fork();
    if (xvfb.pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return "";
    }
    if (xvfb.pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(90);
    }
    close(fds[1]);
    char number[32] = {};
    const ssize_t got = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (got <= 0) return "";
    return ":" + std::to_string(std::atoi(number));
}
