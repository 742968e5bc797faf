// A watchdog for tests that can block (a scene waiting for a peer, a peer waiting for a
// scene, a modal entry waiting for keys): after its time it prints what the test was
// waiting for and aborts, so that a fault ends the test at once instead of at the test
// runner's timeout. One at a time; its end (or the next one) disarms it.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace test_watchdog_detail {

inline char g_waiting_for[256] = "nothing named";
inline unsigned g_seconds = 0;

inline void on_alarm(int) {
    char line[400];
    int n = std::snprintf(line, sizeof line,
                          "\nwatchdog: nothing arrived within %u s; waiting for: %s\n", g_seconds,
                          g_waiting_for);
    if (n > 0 && write(STDERR_FILENO, line, size_t(n)) < 0) _exit(134);
    abort();
}

}  // namespace test_watchdog_detail

class TestWatchdog {
   public:
    explicit TestWatchdog(unsigned seconds, const char* waiting_for = "the test's end") {
        test_watchdog_detail::g_seconds = seconds;
        expect(waiting_for);
        struct sigaction action {};
        action.sa_handler = &test_watchdog_detail::on_alarm;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, nullptr);
        alarm(seconds);
    }
    TestWatchdog(const TestWatchdog&) = delete;
    TestWatchdog& operator=(const TestWatchdog&) = delete;
    ~TestWatchdog() { alarm(0); }
    // What the test waits for from now on, printed if the time runs out.
    void expect(const char* what) {
        std::strncpy(test_watchdog_detail::g_waiting_for, what,
                     sizeof test_watchdog_detail::g_waiting_for - 1);
    }
};
