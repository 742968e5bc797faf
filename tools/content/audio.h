// Sounds for the content tool: output of WAV and Ogg Vorbis, and the small synthesizer that
// the sound effects and the tunes share.
#pragma once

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
        if (i < frames()) { s[2 * i] += float(l); s[2 * i + 1] += float(r); }
    }
};

// 16-bit PCM WAV, mono, from floats in -1..1 (clipped).
bool write_wav(const std::string& path, const std::vector<float>& mono, int rate);
// Ogg Vorbis (VBR quality q, -0.1..1) with a fixed stream serial number, so that the same
// samples always give the same bytes.
bool write_ogg(const std::string& path, const Stereo& buf, double quality, int serial);

// ---- synthesis helpers -----------------------------------------------------------------

double midi_hz(double note);

// A band-limited pulse (PolyBLEP), phase in cycles.
struct Osc {
    double phase = 0;
    static double blep(double t, double dt) {
        if (t < dt) { t /= dt; return t + t - t * t - 1.0; }
        if (t > 1.0 - dt) { t = (t - 1.0) / dt; return t * t + t + t + 1.0; }
        return 0.0;
    }
    double pulse(double hz, int rate, double duty) {
        double dt = hz / rate;
        double v = phase < duty ? 1.0 : -1.0;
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
        double v = std::sin(2 * kPi * phase);
        phase += hz / rate;
        if (phase >= 1.0) phase -= 1.0;
        return v;
    }
};

// Noise with its own seed (deterministic).
struct Noise {
    uint32_t s;
    explicit Noise(uint32_t seed = 22222) : s(seed ? seed : 1) {}
    double next() {
        s ^= s << 13; s ^= s >> 17; s ^= s << 5;
        return (s & 0xFFFFFF) / double(0x800000) - 1.0;
    }
};

// One-pole filters.
struct OnePole {
    double z = 0;
    double lp(double x, double a) { z += a * (x - z); return z; }   // a = 1 - exp(-2 pi fc / rate)
    double hp(double x, double a) { return x - lp(x, a); }
    static double coef(double fc, int rate) { return 1.0 - std::exp(-2.0 * kPi * fc / rate); }
};

// State-variable filter (Chamberlin), for resonant low-pass sweeps.
struct Svf {
    double low = 0, band = 0;
    double lp(double x, double fc, double q, int rate) {
        double f = 2.0 * std::sin(kPi * std::min(fc, rate * 0.2) / rate);
        double high = x - low - q * band;
        band += f * high;
        low += f * band;
        return low;
    }
};

// Attack-decay-sustain-release envelope over a note of length len seconds (t in seconds).
double adsr(double t, double len, double a, double d, double s, double r);

}  // namespace gf
