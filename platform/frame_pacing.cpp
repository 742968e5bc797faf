// Presenting at 60 frames a second: the deadline grid, the precise wait and the record
// of the gaps between presents and of the deadlines.
#include "platform/frame_pacing.h"

#include <time.h>

#include <cerrno>
#include <cstdio>

namespace {

// Multiplying before dividing keeps every deadline within a nanosecond of an exact 60th from the
// anchor: frame 1 is anchor + 16,666,666 ns, frame 3 is anchor + 50,000,000 ns.
int64_t deadline_of(const FramePacer& pacer, int64_t frame) {
    return pacer.anchor_ns + frame * PACE_NS_PER_S / PACE_RATE;
}

int64_t monotonic_now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * PACE_NS_PER_S + t.tv_nsec;
}

// The sleep is to an absolute time, so a retry after a signal (EINTR) still ends at the same
// deadline; any other failure returns at once and leaves the rest to the caller's spin.
void monotonic_sleep_until_ns(int64_t deadline_ns) {
    timespec t{};
    t.tv_sec = time_t(deadline_ns / PACE_NS_PER_S);
    t.tv_nsec = long(deadline_ns % PACE_NS_PER_S);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {
    }
}

double ms(int64_t ns) {
    return double(ns) / 1e6;
}

}  // namespace

// Example: anchor 0, frames 0, now 20 ms gives due 16.67 ms (already past, so present at once),
// since 20 ms is within frame 2's 33.33 ms. At now 40 ms the grid is dropped and a new run is
// anchored at 40 ms.
int64_t pace_next_deadline(FramePacer& pacer, int64_t now_ns) {
    if (pacer.started) {
        const int64_t due = deadline_of(pacer, pacer.frames + 1);
        if (now_ns <= deadline_of(pacer, pacer.frames + 2)) {
            ++pacer.frames;
            return due;
        }
    }
    pacer.started = true;
    pacer.anchor_ns = now_ns;
    pacer.frames = 0;
    return now_ns;
}

void pace_restart(FramePacer& pacer) {
    pacer = FramePacer{};
}

PaceClock pace_system_clock() {
    return PaceClock{monotonic_now_ns, monotonic_sleep_until_ns};
}

// Already within PACE_SPIN_NS of the deadline (or past it), no sleep is asked for; the returned
// time may lie beyond the deadline.
int64_t pace_wait_until(const PaceClock& clock, int64_t deadline_ns) {
    int64_t now = clock.now_ns();
    if (now < deadline_ns - PACE_SPIN_NS) {
        clock.sleep_until_ns(deadline_ns - PACE_SPIN_NS);
        now = clock.now_ns();
    }
    while (now < deadline_ns) now = clock.now_ns();
    return now;
}

// The first present only sets the start, so 600 presents give 599 gaps. A 16.67 ms gap falls in
// bin 333; any gap of 50 ms or more lands in the last bin.
bool present_gaps_add(PresentGaps& gaps, int64_t now_ns) {
    if (!gaps.started) {
        gaps.started = true;
        gaps.first_ns = now_ns;
        gaps.last_ns = now_ns;
        return false;
    }
    const int64_t gap = now_ns - gaps.last_ns;
    gaps.last_ns = now_ns;
    int64_t bin = gap / PRESENT_GAP_BIN_NS;
    if (bin < 0) bin = 0;
    if (bin > PRESENT_GAP_BINS) bin = PRESENT_GAP_BINS;
    ++gaps.bins[bin];
    ++gaps.count;
    if (gap >= PRESENT_GAP_LOW_NS && gap <= PRESENT_GAP_HIGH_NS) ++gaps.in_band;
    if (gap > gaps.largest_ns) gaps.largest_ns = gap;
    return gaps.count >= PRESENT_GAP_REPORT_EVERY;
}

// The very first deadline counts as a new run even when on_grid, since there is no earlier
// deadline to step from.
void present_gaps_add_deadline(PresentGaps& gaps, int64_t due_ns, bool on_grid) {
    if (on_grid && gaps.due_started) {
        gaps.grid_ns += due_ns - gaps.last_due_ns;
        ++gaps.grid_steps;
    } else {
        ++gaps.new_runs;
    }
    gaps.due_started = true;
    gaps.last_due_ns = due_ns;
}

// The last present and last deadline carry over, so the gap and grid step that straddle a report
// are counted in the next one.
void present_gaps_reset(PresentGaps& gaps) {
    const PresentGaps old = gaps;
    gaps = PresentGaps{};
    gaps.started = old.started;
    gaps.first_ns = old.last_ns;
    gaps.last_ns = old.last_ns;
    gaps.due_started = old.due_started;
    gaps.last_due_ns = old.last_due_ns;
}

void present_gaps_format(const PresentGaps& gaps, char* out, int out_size) {
    if (gaps.count == 0) {
        std::snprintf(out, size_t(out_size), "presents: no gaps yet");
        return;
    }
    // The middle 99%: half a percent of the gaps cut off at each end.
    const int cut = gaps.count / 200;
    // With 600 gaps, cut is 3: the low bin is the first whose running total passes 3, the high bin
    // the first that reaches 597.
    int seen = 0;
    int low_bin = -1;
    int high_bin = 0;
    for (int b = 0; b <= PRESENT_GAP_BINS; ++b) {
        seen += int(gaps.bins[b]);
        if (low_bin < 0 && seen > cut) low_bin = b;
        if (seen >= gaps.count - cut) {
            high_bin = b;
            break;
        }
    }
    // The last bin holds every longer gap: its top is the largest.
    const int64_t high_ns =
        high_bin == PRESENT_GAP_BINS ? gaps.largest_ns : (high_bin + 1) * PRESENT_GAP_BIN_NS;
    const int64_t span = gaps.last_ns - gaps.first_ns;
    const double seconds = double(span) / double(PACE_NS_PER_S);
    // A new run's first deadline is its start, not a step: only the steps give a rate.
    const double asked =
        gaps.grid_ns > 0 ? gaps.grid_steps * double(PACE_NS_PER_S) / double(gaps.grid_ns) : 0.0;
    std::snprintf(out, size_t(out_size),
                  "presents: %d in %.2f s (%.2f a second); 99%% of the gaps %.2f-%.2f ms, "
                  "%.1f%% within %.1f-%.1f ms, largest %.2f ms; deadlines asked %.2f a second "
                  "(%d steps on the grid, %d new runs)",
                  gaps.count, seconds, seconds > 0 ? gaps.count / seconds : 0.0,
                  ms(low_bin * PRESENT_GAP_BIN_NS), ms(high_ns), 100.0 * gaps.in_band / gaps.count,
                  ms(PRESENT_GAP_LOW_NS), ms(PRESENT_GAP_HIGH_NS), ms(gaps.largest_ns), asked,
                  gaps.grid_steps, gaps.new_runs);
}
