// Small helpers of the tests that run other programs (Xvfb, X tools, the game itself):
// a monotonic clock in seconds, a command's output, a file's text, a bounded wait, a
// child process that is killed and reaped when the test leaves it, a private X server and
// whether it has the Japanese core fonts.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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

// True while the child runs; one that has ended is reaped and forgotten.
inline bool child_running(Child& child) {
    if (child.pid <= 0) return false;
    if (waitpid(child.pid, nullptr, WNOHANG) == 0) return true;
    child.pid = -1;
    return false;
}

// Starts a private X server with one screen of the given size (for example
// "1024x768x24"), listening on no TCP port; returns its display name (":N"), or an empty
// name when it did not start, with *why saying what happened.
//
// The server writes its display number and the newline in separate writes and dies when
// the pipe closes between them, so the pipe is read up to the newline (bounded in time)
// and only then closed. Without -noreset the server resets whenever its last client
// leaves, and a client that connects meanwhile (the game after an X tool, or a second
// start of the kit) is refused: SDL then quietly runs offscreen.
inline std::string start_xvfb(Child& xvfb, const std::string& screen, std::string* why = nullptr,
                              double limit_s = 30) {
    std::string ignored;
    std::string& reason = why ? *why : ignored;
    int fds[2];
    if (pipe(fds) != 0) {
        reason = "no pipe";
        return "";
    }
    xvfb.pid = fork();
    if (xvfb.pid < 0) {
        close(fds[0]);
        close(fds[1]);
        reason = "no fork";
        return "";
    }
    if (xvfb.pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(90);
    }
    close(fds[1]);
    std::string number;
    const double end = now_s() + limit_s;
    bool line_ended = false;
    while (!line_ended && now_s() < end) {
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) break;
        if (ready <= 0) continue;
        char buf[32];
        const ssize_t got = read(fds[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // the server ended before it named its display
        number.append(buf, size_t(got));
        line_ended = number.find('\n') != std::string::npos || number.size() > 64;
    }
    close(fds[0]);
    number = number.substr(0, number.find('\n'));
    const bool digits = !number.empty() && number.size() < 8 &&
                        number.find_first_not_of("0123456789") == std::string::npos;
    if (!line_ended || !digits) {
        reason = now_s() >= end ? "Xvfb named no display in time"
                                : "Xvfb ended before it named its display";
        reason += " (read \"" + number + "\")";
        return "";
    }
    if (!child_running(xvfb)) {
        reason = "Xvfb ended after it named display :" + number;
        return "";
    }
    return ":" + number;
}

// True when the X server on the display answers a client.
inline bool x_server_answers(const std::string& display) {
    return !run("DISPLAY=" + display + " timeout 20 xwininfo -root >/dev/null 2>&1 && echo on")
                .empty();
}

// True when the X server has a Japanese core font, which the start-up question's box
// needs to show its text.
inline bool x_has_japanese_core_font(const std::string& display) {
    return !run("DISPLAY=" + display + " timeout 20 xlsfonts '*-jisx0208.1983-*' 2>/dev/null")
                .empty();
}
