// Presenting at 60 a second, on a clock of the test's own: the deadlines keep an exact
// grid, a stall starts a new one instead of a burst of presents, the wait sleeps to just
// before the deadline and spins only the rest, and the log's record of the gaps and of
// the deadlines asked for.
#include <gtest/gtest.h>

#include <string>

#include "platform/frame_pacing.h"

namespace {

constexpr int64_t MS = 1000000;
constexpr int64_t PERIOD = PACE_NS_PER_S / PACE_RATE;

// Deadlines a game gets that takes `work_ns` to draw each frame and presents at them.
int64_t run_frames(FramePacer& pacer, int64_t& now, int frames, int64_t work_ns) {
    int64_t due = 0;
    for (int i = 0; i < frames; ++i) {
        now += work_ns;
        due = pace_next_deadline(pacer, now);
        if (due > now) now = due;
    }
    return due;
}

TEST(FramePacing, DeadlinesLieOnAnExactGridOfSixtiethsWhateverTheFramesCost) {
    for (int64_t work : {int64_t{0}, 3 * MS, 16 * MS}) {
        FramePacer pacer;
        int64_t now = 5 * PACE_NS_PER_S + 123;
        const int64_t first = pace_next_deadline(pacer, now);
        EXPECT_EQ(first, now) << "the first present waits for nothing";
        EXPECT_EQ(run_frames(pacer, now, 60, work), first + PACE_NS_PER_S) << work;
        EXPECT_EQ(run_frames(pacer, now, 600, work), first + 11 * PACE_NS_PER_S) << work;
    }
}

TEST(FramePacing, AFrameLateByLessThanAFrameIsMadeUpOnTheGrid) {
    FramePacer pacer;
    int64_t now = 0;
    pace_next_deadline(pacer, now);
    run_frames(pacer, now, 10, 2 * MS);
    ASSERT_EQ(now, 10 * PACE_NS_PER_S / 60);
    now += 25 * MS;  // one slow frame
    const int64_t late_due = pace_next_deadline(pacer, now);
    EXPECT_EQ(late_due, 11 * PACE_NS_PER_S / 60);
    EXPECT_LT(late_due, now) << "presented at once";
    EXPECT_EQ(pace_next_deadline(pacer, now + MS), 12 * PACE_NS_PER_S / 60) << "back on the grid";
}

TEST(FramePacing, AStallStartsAfreshInsteadOfRacingToCatchUp) {
    for (int64_t stall : {PERIOD * 2 + 10, 2 * PACE_NS_PER_S, 600 * PACE_NS_PER_S}) {
        FramePacer pacer;
        int64_t now = 0;
        pace_next_deadline(pacer, now);
        run_frames(pacer, now, 30, 1 * MS);
        now += stall;  // a long load, or a window that was not the active one
        int64_t last = pace_next_deadline(pacer, now);
        EXPECT_EQ(last, now) << "the first present after the stall goes at once";
        for (int i = 0; i < 20; ++i) {
            now += 1 * MS;  // frames cheap enough to race, if the pacer let them
            const int64_t due = pace_next_deadline(pacer, now);
            ASSERT_GE(due - last, PERIOD) << stall << " frame " << i;
            ASSERT_LE(due - last, PERIOD + 1) << stall << " frame " << i;
            now = due;
            last = due;
        }
    }
}

TEST(FramePacing, RestartMakesTheNextPresentDueAtOnce) {
    FramePacer pacer;
    int64_t now = 0;
    pace_next_deadline(pacer, now);
    now += MS;
    ASSERT_GT(pace_next_deadline(pacer, now), now);
    pace_restart(pacer);
    EXPECT_EQ(pace_next_deadline(pacer, now), now);
}

// A clock that moves only when read (a spin's step) or slept on (with an oversleep).
struct FakeClock {
    int64_t now = 0;
    int64_t read_step = 0;
    int64_t oversleep = 0;
    int sleeps = 0;
    int64_t slept_until = -1;
    int reads = 0;
};
FakeClock g_fake;

int64_t fake_now() {
    ++g_fake.reads;
    g_fake.now += g_fake.read_step;
    return g_fake.now;
}
void fake_sleep_until(int64_t deadline) {
    ++g_fake.sleeps;
    g_fake.slept_until = deadline;
    if (deadline > g_fake.now) g_fake.now = deadline;
    g_fake.now += g_fake.oversleep;
}
const PaceClock FAKE_CLOCK{fake_now, fake_sleep_until};

TEST(FramePacing, TheWaitSleepsToJustBeforeTheDeadlineAndSpinsOnlyTheRest) {
    struct Case {
        int64_t oversleep;
        int max_spin_reads;  // reads after the sleep, at 1 us a read
    };
    for (Case c : {Case{0, 101}, Case{40000, 61}, Case{99000, 2}}) {
        g_fake = FakeClock{1000 * MS, 1000, c.oversleep};
        const int64_t deadline = g_fake.now + 12 * MS;
        const int64_t ended = pace_wait_until(FAKE_CLOCK, deadline);
        EXPECT_EQ(g_fake.sleeps, 1);
        EXPECT_EQ(g_fake.slept_until, deadline - PACE_SPIN_NS);
        EXPECT_GE(ended, deadline);
        EXPECT_LE(ended, deadline + 1000);
        EXPECT_LE(g_fake.reads - 1, c.max_spin_reads) << c.oversleep;
    }
    EXPECT_LE(PACE_SPIN_NS, 200000) << "a spin is a fraction of a millisecond";
}

TEST(FramePacing, TheWaitNeitherSleepsNorSpinsPastADeadline) {
    for (int64_t behind : {int64_t{0}, int64_t{1}, 5 * MS}) {
        g_fake = FakeClock{1000 * MS, 1000, 0};
        const int64_t deadline = g_fake.now - behind;
        pace_wait_until(FAKE_CLOCK, deadline);
        EXPECT_EQ(g_fake.sleeps, 0) << behind;
        EXPECT_EQ(g_fake.reads, 1) << behind;
    }
    // A sleep that wakes after the deadline is not followed by any spin.
    g_fake = FakeClock{1000 * MS, 1000, 3 * MS};
    pace_wait_until(FAKE_CLOCK, g_fake.now + 10 * MS);
    EXPECT_EQ(g_fake.sleeps, 1);
    EXPECT_EQ(g_fake.reads, 2);
}

std::string report_of(const int64_t* gaps, int count, bool* full) {
    PresentGaps record;
    int64_t now = 77 * PACE_NS_PER_S;
    *full = present_gaps_add(record, now);
    for (int i = 0; i < count; ++i) {
        now += gaps[i];
        *full = present_gaps_add(record, now);
    }
    char line[256];
    present_gaps_format(record, line, sizeof line);
    return line;
}

TEST(FramePacing, TheGapReportGivesRateBandShareAndLargest) {
    int64_t gaps[PRESENT_GAP_REPORT_EVERY];
    for (int64_t& g : gaps) g = PERIOD;
    bool full = false;
    std::string steady = report_of(gaps, PRESENT_GAP_REPORT_EVERY - 1, &full);
    EXPECT_FALSE(full);
    steady = report_of(gaps, PRESENT_GAP_REPORT_EVERY, &full);
    EXPECT_TRUE(full);
    EXPECT_NE(steady.find("600 in 10.00 s (60.00 a second)"), std::string::npos) << steady;
    EXPECT_NE(steady.find("99% of the gaps 16.65-16.70 ms"), std::string::npos) << steady;
    EXPECT_NE(steady.find("100.0% within 16.2-17.2 ms"), std::string::npos) << steady;
    EXPECT_NE(steady.find("largest 16.67 ms"), std::string::npos) << steady;

    // Three short and three long gaps are the half percent cut off at each end.
    for (int i : {0, 1, 2}) gaps[i] = 2 * MS;
    for (int i : {3, 4, 5}) gaps[i] = 40 * MS;
    std::string rough = report_of(gaps, PRESENT_GAP_REPORT_EVERY, &full);
    EXPECT_NE(rough.find("99% of the gaps 16.65-16.70 ms, 99.0% within"), std::string::npos)
        << rough;
    EXPECT_NE(rough.find("largest 40.00 ms"), std::string::npos) << rough;
    // A fourth long one brings the long ones into the 99%; gaps past the last bin are
    // given by the largest.
    gaps[6] = 40 * MS;
    rough = report_of(gaps, PRESENT_GAP_REPORT_EVERY, &full);
    EXPECT_NE(rough.find("99% of the gaps 16.65-40.05 ms, 98.8% within"), std::string::npos)
        << rough;
    for (int i : {3, 4, 5, 6}) gaps[i] = 900 * MS;
    rough = report_of(gaps, PRESENT_GAP_REPORT_EVERY, &full);
    EXPECT_NE(rough.find("99% of the gaps 16.65-900.00 ms"), std::string::npos) << rough;
    EXPECT_NE(rough.find("largest 900.00 ms"), std::string::npos) << rough;
}

// The report of a game whose frames cost `work_ns` each, paced and recorded the way a
// present is.
std::string paced_report(int64_t work_ns) {
    FramePacer pacer;
    PresentGaps record;
    int64_t now = 3 * PACE_NS_PER_S;
    bool full = false;
    while (!full) {
        const int64_t due = pace_next_deadline(pacer, now);
        present_gaps_add_deadline(record, due, pacer.frames > 0);
        if (due > now) now = due;
        full = present_gaps_add(record, now);
        now += work_ns;
    }
    char line[256];
    present_gaps_format(record, line, sizeof line);
    return line;
}

TEST(FramePacing, TheReportGivesTheRateTheDeadlinesAskedForWhateverWasDelivered) {
    struct Case {
        int64_t work_ns;
        const char* delivered;
        const char* asked;
    };
    // A starved machine that takes 25 ms a frame delivers 40 a second, some of them on
    // the grid; at 40 ms every present is more than a frame late and starts a new run.
    for (Case c : {Case{3 * MS, "(60.00 a second)",
                        "deadlines asked 60.00 a second (600 steps on the grid, 1 new runs)"},
                   Case{25 * MS, "(40.00 a second)",
                        "deadlines asked 60.00 a second (400 steps on the grid, 201 new runs)"},
                   Case{40 * MS, "(25.00 a second)",
                        "deadlines asked 0.00 a second (0 steps on the grid, 601 new runs)"}}) {
        const std::string line = paced_report(c.work_ns);
        EXPECT_NE(line.find(c.delivered), std::string::npos) << line;
        EXPECT_NE(line.find(c.asked), std::string::npos) << line;
    }
}

TEST(FramePacing, AReportStartsTheNextCountFromItsLastPresent) {
    PresentGaps record;
    int64_t now = 0;
    present_gaps_add(record, now);
    for (int i = 0; i < PRESENT_GAP_REPORT_EVERY; ++i) present_gaps_add(record, now += 20 * MS);
    present_gaps_reset(record);
    EXPECT_FALSE(present_gaps_add(record, now += PERIOD));
    char line[256];
    present_gaps_format(record, line, sizeof line);
    EXPECT_NE(std::string(line).find("presents: 1 in 0.02 s"), std::string::npos) << line;
    EXPECT_NE(std::string(line).find("largest 16.67 ms"), std::string::npos) << line;

    // The deadlines go on from the last one before the report.
    record.due_started = false;
    present_gaps_add_deadline(record, 0, false);
    present_gaps_add_deadline(record, PERIOD, true);
    present_gaps_reset(record);
    present_gaps_add_deadline(record, 2 * PERIOD, true);
    present_gaps_add(record, now += PERIOD);
    present_gaps_format(record, line, sizeof line);
    EXPECT_NE(std::string(line).find("asked 60.00 a second (1 steps on the grid, 0 new runs)"),
              std::string::npos)
        << line;
}

}  // namespace
