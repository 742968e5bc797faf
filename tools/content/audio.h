// Sounds for the content tool: output of WAV and Ogg Vorbis, and the small synthesizer that
// the sound effects and the tunes share.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace gf {

constexpr double kPi = 3.14159265358979323846;

// Stereo buffer of floats, interleaved left/right.
struct Stereo {
    int rate = 44100;
    std::vector<float> s;  // 2 * frames
    size_t frames() const { return s.size() / 2; }
    void resize(size_t frames) { s.assign(frames * 2, 0.0f); }
    void add(size_t i, double l, double r) {
        if (i < frames()) {
            s[2 * i] += float(l);
            s[2 * i + 1] += float(r);
        }
    }
};

// 16-bit PCM WAV, mono, from floats in -1..1 (clipped).
bool write_wav(const std::string& path, const std::vector<float>& mono, int rate);
// Ogg Vorbis (VBR quality q, -0.1..1) with a fixed stream serial number, so that the same
// samples always give the same bytes.
bool write_ogg(const std::string& path, const Stereo& buf, double quality, int serial);

// ---- synthesis helpers -----------------------------------------------------------------

double midi_hz(double note);

// sin(2 pi phase) for phase in 0..1, from a table (the synthesizer's hot path).
double sine_of_phase(double phase);

// A band-limited pulse (PolyBLEP), phase in cycles.
struct Osc {
    double phase = 0;
    static double blep(double t, double dt) {
        if (t < dt) {
            t /= dt;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - dt) {
            t = (t - 1.0) / dt;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }
    // Centred on zero: a pulse of duty d swings about the mean 2d - 1, which would otherwise
    // be a DC offset that follows the note's envelope.
    double pulse(double hz, int rate, double duty) {
        double dt = hz / rate;
        double v = (phase < duty ? 1.0 : -1.0) - (2.0 * duty - 1.0);
        v += blep(phase, dt);
        double t2 = phase - duty;
        if (t2 < 0) t2 += 1.0;
        v -= blep(t2, dt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
    double saw(double hz, int rate) {
        double dt = hz / rate;
        double v = 2.0 * phase - 1.0 - blep(phase, dt);
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
    double tri(double hz, int rate) {
        double v = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        phase += hz / rate;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
    double sine(double hz, int rate) {
        double v = sine_of_phase(phase);
        phase += hz / rate;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
    // The same centred pulse and triangle as sums of their harmonics below top_hz: nothing
    // folds back however high the note (the polyBLEP pulse leaves aliases not far enough
    // down on the effects' high notes). The harmonics fade out over the last 2 kHz below
    // top_hz, so that a sweep lets them come and go without clicks.
    double pulse_sum(double hz, int rate, double duty, double top_hz) {
        double v = 0;
        for (int k = 1; k * hz < top_hz; ++k)
            v += fade_near(k * hz, top_hz) * 4.0 / (kPi * k) * sine_of_phase(k * duty / 2) *
                 sine_of_phase(k * (phase - duty / 2) + 0.25);
        advance(hz / rate);
        return v;
    }
    double tri_sum(double hz, int rate, double top_hz) {
        double v = 0;
        for (int k = 1; k * hz < top_hz; k += 2)
            v -= fade_near(k * hz, top_hz) * 8.0 / (kPi * kPi * k * k) *
                 sine_of_phase(k * phase + 0.25);
        advance(hz / rate);
        return v;
    }

   private:
    static double fade_near(double f, double top_hz) {
        return std::clamp((top_hz - f) / 2000.0, 0.0, 1.0);
    }
    void advance(double dt) {
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
    }
};

// Noise with its own seed (deterministic).
struct Noise {
    uint32_t s;
    explicit Noise(uint32_t seed = 22222) : s(seed ? seed : 1) {}
    double next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return (s & 0xFFFFFF) / double(0x800000) - 1.0;
    }
};

// One-pole filters.
struct OnePole {
    double z = 0;
    double lp(double x, double a) {
        z += a * (x - z);
        return z;
    }  // a = 1 - exp(-2 pi fc / rate)
    double hp(double x, double a) { return x - lp(x, a); }
    static double coef(double fc, int rate) { return 1.0 - std::exp(-2.0 * kPi * fc / rate); }
};

// State-variable filter (Chamberlin), for resonant low-pass sweeps.
struct Svf {
    double low = 0, band = 0;
    double lp(double x, double fc, double q, int rate) {
        double w = kPi * std::min(fc, rate * 0.2) / rate;                    // at most 0.63
        double f = 2.0 * (w - w * w * w / 6.0 + w * w * w * w * w / 120.0);  // 2 sin(w)
        double high = x - low - q * band;
        band += f * high;
        low += f * band;
        return low;
    }
};

// Attack-decay-sustain-release envelope over a note of length len seconds (t in seconds).
double adsr(double t, double len, double a, double d, double s, double r);

// ---- finishing -------------------------------------------------------------------------

// A DC blocker: a one-pole high-pass at 15 Hz over n samples spaced stride apart (one
// channel of an interleaved buffer). What it takes away sums to (very nearly) nothing over
// a sound that ends in silence, so the sound's mean becomes 0.
void remove_dc(float* s, size_t n, size_t stride, int rate);
// A linear-phase low-pass (windowed sinc, 127 taps) that keeps everything up to top_hz - 2 kHz
// and takes everything from top_hz up at least 70 dB down.
void band_limit(std::vector<float>& mono, int rate, double top_hz);
// Brings a sound (channels interleaved) to the RMS rms over its first measured frames (all
// channels), its peaks held under ceiling by a look-ahead limiter: a gain that falls
// smoothly over the 2 ms before a peak that would pass the ceiling and rises again over the
// 2 ms after it, too slowly to add harmonics of its own. Past its end a sound goes on at
// frame loop_from (a looping tune) or is silent (loop_from at or past the end).
void level(std::vector<float>& s, size_t channels, int rate, double rms, size_t measured,
           double ceiling, size_t loop_from);

}  // namespace gf
