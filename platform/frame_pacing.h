// Presenting at 60 frames a second: when the next present is due, a precise wait for it
// (a sleep to just before the deadline, then a short spin), and the record of the gaps
// between presents and of the deadlines asked for that the log reports every 600
// presents.
#pragma once

#include <cstdint>

constexpr int PACE_RATE = 60;
constexpr int64_t PACE_NS_PER_S = 1000000000;
// The sleep ends this long before the deadline; the rest is spun, since a sleep may
// wake a little late.
constexpr int64_t PACE_SPIN_NS = 100000;

// The deadlines of a run of frames lie on a grid of exact 60ths of a second from its
// first present, so that rounding never drifts the rate.
struct FramePacer {
    bool started = false;
    int64_t anchor_ns = 0;  // the first present of the run
    int64_t frames = 0;     // presents of the run after the first
};

// The time at which the next present is due (at most `now_ns`: present at once). A
// present that is late by less than a frame keeps the grid; one that is later than
// that (a long load, a paused window) starts a new run from now instead of racing
// through the frames it missed.
int64_t pace_next_deadline(FramePacer& pacer, int64_t now_ns);
// Forgets the run: the next present is due at once.
void pace_restart(FramePacer& pacer);

// The clock the wait reads and sleeps on; tests pass one of their own.
struct PaceClock {
    int64_t (*now_ns)();
    void (*sleep_until_ns)(int64_t deadline_ns);
};
// CLOCK_MONOTONIC, with an absolute clock_nanosleep.
PaceClock pace_system_clock();
// Waits until `deadline_ns`: sleeps until PACE_SPIN_NS before it, then spins. Returns the
// time it ended at.
int64_t pace_wait_until(const PaceClock& clock, int64_t deadline_ns);

// The gaps between presents, gathered in bins of PRESENT_GAP_BIN_NS.
constexpr int PRESENT_GAP_BINS = 1000;
constexpr int64_t PRESENT_GAP_BIN_NS = 50000;
constexpr int PRESENT_GAP_REPORT_EVERY = 600;
// The band the pacing aims to keep 99% of the gaps in.
constexpr int64_t PRESENT_GAP_LOW_NS = 16200000;
constexpr int64_t PRESENT_GAP_HIGH_NS = 17200000;

struct PresentGaps {
    bool started = false;
    int64_t first_ns = 0;  // the present the gaps are counted from
    int64_t last_ns = 0;
    int count = 0;    // gaps recorded
    int in_band = 0;  // of them within PRESENT_GAP_LOW_NS..PRESENT_GAP_HIGH_NS
    int64_t largest_ns = 0;
    uint32_t bins[PRESENT_GAP_BINS + 1] = {};  // the last bin holds every longer gap
    // The deadlines the pacer set: the steps along its grid (their summed length is the
    // rate the game asked for, whatever a busy machine let it keep) and the presents
    // that started a new run.
    bool due_started = false;
    int64_t last_due_ns = 0;
    int64_t grid_ns = 0;
    int grid_steps = 0;
    int new_runs = 0;
};

// Records a present at `now_ns`. Returns true when PRESENT_GAP_REPORT_EVERY gaps are
// gathered: then the caller reports them and calls present_gaps_reset.
bool present_gaps_add(PresentGaps& gaps, int64_t now_ns);
// Records the deadline the pacer set for a present; `on_grid` when it is a step along
// the pacer's run, not the start of a new one.
void present_gaps_add_deadline(PresentGaps& gaps, int64_t due_ns, bool on_grid);
// Starts a new count from the last present.
void present_gaps_reset(PresentGaps& gaps);
// One line about the gaps: presents per second, the band of the middle 99% of the gaps,
// the share within the aimed band, the largest gap, and the rate the deadlines asked for.
void present_gaps_format(const PresentGaps& gaps, char* out, int out_size);
