// The sound effects: 12 WAV files (the 14 slots of the game share two of them).
#include <algorithm>
#include <functional>

#include "content.h"

namespace gf {

namespace {

constexpr int kRate = 44100;

using Voice = std::function<double(double t)>;

std::vector<float> render(double seconds, const Voice& v) {
    std::vector<float> out(size_t(seconds * kRate));
    for (size_t i = 0; i < out.size(); ++i) out[i] = float(v(double(i) / kRate));
    // Short fades at both ends: no clicks.
    size_t fade = std::min<size_t>(out.size() / 4, 64);
    for (size_t i = 0; i < fade; ++i) {
        out[i] *= float(i) / fade;
        out[out.size() - 1 - i] *= float(i) / fade;
    }
    return out;
}

// The loudness plan of the effects (docs/sound.md): each is brought to
// kLoudness RMS over its first 200 ms (over the whole of a shorter one), 7 dB above the
// tunes, with its peaks held under kCeiling, so that three effects started together over a
// tune leave the mixer headroom (the content check mixes them).
constexpr double kLoudness = 0.119;   // -18.5 dBFS
constexpr double kCeiling = 0.3;      // -10.5 dBFS
constexpr double kTop = 15000;        // nothing above 15 kHz, nothing at 16 kHz and up
constexpr size_t kFirst = kRate / 5;  // 200 ms

// Take away what the synthesis left below and above the band (a DC offset, the noise's top
// octave), then level.
std::vector<float> finish(std::vector<float> s) {
    remove_dc(s.data(), s.size(), 1, kRate);
    band_limit(s, kRate, kTop);
    level(s, 1, kRate, kLoudness, kFirst, kCeiling, s.size());
    return s;
}

// A chain of chiptune notes: each (midi note, length in seconds), square with a given duty.
std::vector<float> notes(const std::vector<std::pair<double, double>>& seq, double duty,
                         double decay, double vibrato = 0.0, double tail = 0.15) {
    double total = tail;
    for (auto& n : seq) total += n.second;
    Osc osc, sub;
    size_t n = size_t(total * kRate);
    std::vector<float> out(n);
    double start = 0;
    size_t idx = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kRate;
        while (idx + 1 < seq.size() && t >= start + seq[idx].second) start += seq[idx++].second;
        double lt = t - start;
        double len = seq[idx].second;
        double hz = midi_hz(seq[idx].first) * (1.0 + vibrato * std::sin(2 * kPi * 6 * t));
        double env =
            std::exp(-lt * decay) * (idx + 1 == seq.size() ? 1.0 : std::min(1.0, (len - lt) * 200));
        if (idx + 1 == seq.size() && lt > len) env *= std::max(0.0, 1.0 - (lt - len) / tail);
        out[i] = float(env * (0.6 * osc.pulse_sum(hz, kRate, duty, kTop) +
                              0.3 * sub.tri_sum(hz / 2, kRate, kTop)));
    }
    return out;
}

std::vector<float> sfx_1up() {
    return notes({{72, 0.07}, {76, 0.07}, {79, 0.07}, {84, 0.07}, {88, 0.07}, {91, 0.25}}, 0.25,
                 3.0, 0.004);
}

std::vector<float> sfx_fall() {
    // A falling whistle and a soft thud far below.
    Osc o, th;
    auto s = render(0.9, [&](double t) {
        double v = 0;
        if (t < 0.6) {
            double hz = 1400 * std::pow(0.12, t / 0.6);
            v += 0.5 * o.pulse_sum(hz, kRate, 0.5, kTop) * (1 - t / 0.6 * 0.5);
        }
        if (t > 0.6) {
            double lt = t - 0.6;
            v += 0.9 * th.sine(90 * std::exp(-lt * 6), kRate) * std::exp(-lt * 12);
        }
        return v;
    });
    return s;
}

std::vector<float> sfx_cancel() {
    return notes({{76, 0.06}, {69, 0.12}}, 0.5, 12.0, 0, 0.05);
}

std::vector<float> sfx_select() {
    return notes({{84, 0.06}}, 0.25, 12.0, 0, 0.03);
}

std::vector<float> sfx_enter() {
    return notes({{79, 0.05}, {84, 0.05}, {91, 0.14}}, 0.25, 8.0, 0, 0.08);
}

std::vector<float> sfx_damage() {
    Noise nz(5);
    Osc o;
    OnePole lp;
    auto s = render(0.35, [&](double t) {
        double hz = 320 * std::exp(-t * 5);
        double v = 0.6 * o.pulse_sum(hz, kRate, 0.3, kTop) * std::exp(-t * 7);
        v += 0.7 * lp.lp(nz.next(), 0.5) * std::exp(-t * 14);
        return v;
    });
    return s;
}

std::vector<float> sfx_confirm() {
    // A bright stab of a major chord with a rising sweep: the battle starts.
    Osc a, b, c, d, sweep;
    auto s = render(0.9, [&](double t) {
        double env = std::exp(-t * 3.5);
        double v = 0.25 * a.pulse_sum(midi_hz(72), kRate, 0.25, kTop) +
                   0.25 * b.pulse_sum(midi_hz(76), kRate, 0.25, kTop) +
                   0.25 * c.pulse_sum(midi_hz(79), kRate, 0.25, kTop) +
                   0.3 * d.tri_sum(midi_hz(48), kRate, kTop);
        v *= env;
        if (t < 0.25) v += 0.3 * sweep.sine(600 + 2400 * t / 0.25, kRate) * (1 - t / 0.25);
        return v;
    });
    return s;
}

std::vector<float> sfx_finish() {
    return notes({{67, 0.09}, {72, 0.09}, {76, 0.09}, {79, 0.09}, {84, 0.5}}, 0.5, 2.0, 0.003, 0.3);
}

std::vector<float> sfx_invincible() {
    // A shimmering run upward, twice.
    std::vector<std::pair<double, double>> seq;
    for (int k = 0; k < 2; ++k)
        for (int n : {72, 76, 79, 83, 86, 91}) seq.push_back({double(n + k * 2), 0.045});
    seq.push_back({98, 0.3});
    return notes(seq, 0.25, 1.5, 0.01, 0.25);
}

std::vector<float> sfx_battle_over() {
    // A bell-like chord falling to rest: the battle is over.
    struct Partial {
        double note, amp, decay;
    };
    const Partial ps[] = {{60, 0.5, 1.2}, {64, 0.35, 1.5}, {67, 0.35, 1.7},
                          {72, 0.3, 2.0}, {48, 0.5, 1.0},  {84, 0.15, 3.0}};
    Osc osc[6], mod[6];
    auto s = render(2.4, [&](double t) {
        double v = 0;
        for (int i = 0; i < 6; ++i) {
            double hz = midi_hz(ps[i].note);
            double m = mod[i].sine(hz * 3.5, kRate) * 2.0 * std::exp(-t * 4);
            osc[i].phase += m * hz / kRate * 0.15;
            if (osc[i].phase < 0) osc[i].phase += 1;
            if (osc[i].phase >= 1) osc[i].phase -= 1;
            v += ps[i].amp * osc[i].sine(hz, kRate) * std::exp(-t * ps[i].decay);
        }
        return v * std::min(1.0, t * 200);
    });
    return s;
}

std::vector<float> sfx_explosion() {
    Noise nz(11);
    Svf f;
    Osc boom;
    auto s = render(1.0, [&](double t) {
        double cut = 200 + 5000 * std::exp(-t * 6);
        double v =
            f.lp(nz.next(), cut, 0.5, kRate) * (0.3 + 0.7 * std::exp(-t * 3)) * std::exp(-t * 2.5);
        v += 0.8 * boom.sine(70 * std::exp(-t * 3), kRate) * std::exp(-t * 5);
        return v;
    });
    return s;
}

std::vector<float> sfx_stab() {
    // A quick metallic "shing" and a dull hit.
    Noise nz(13);
    OnePole hp;
    Osc ring1, ring2, hit;
    auto s = render(0.45, [&](double t) {
        double v = 0.5 * hp.hp(nz.next(), OnePole::coef(3000, kRate)) * std::exp(-t * 25);
        v += 0.35 * ring1.sine(2630, kRate) * std::exp(-t * 6) +
             0.3 * ring2.sine(3950, kRate) * std::exp(-t * 8);
        v += 0.5 * hit.sine(160 * std::exp(-t * 10), kRate) * std::exp(-t * 18);
        return v;
    });
    return s;
}

std::vector<float> sfx_hit() {
    // A short punchy "pow" for a weapon hit.
    Noise nz(17);
    OnePole lp;
    Osc o;
    auto s = render(0.25, [&](double t) {
        double v =
            0.8 * o.pulse_sum(600 * std::exp(-t * 14) + 80, kRate, 0.5, kTop) * std::exp(-t * 16);
        v += 0.6 * lp.lp(nz.next(), 0.35) * std::exp(-t * 22);
        return v;
    });
    return s;
}

}  // namespace

void make_sound_effects(Out& out) {
    out.wav("SE/1up.wav", finish(sfx_1up()), kRate);
    out.wav("SE/落下.wav", finish(sfx_fall()), kRate);
    out.wav("SE/Cancel.wav", finish(sfx_cancel()), kRate);
    out.wav("SE/Select.wav", finish(sfx_select()), kRate);
    out.wav("SE/Enter.wav", finish(sfx_enter()), kRate);
    // "SE/Damage.wav" serves both the enemy contact and a weapon's hit: a punchy hit sound
    // with the body of a knock.
    {
        auto a = sfx_damage(), b = sfx_hit();
        a.resize(std::max(a.size(), b.size()), 0.0f);
        for (size_t i = 0; i < b.size(); ++i) a[i] += b[i];
        out.wav("SE/Damage.wav", finish(a), kRate);
    }
    out.wav("SE/確定音.wav", finish(sfx_confirm()), kRate);
    out.wav("SE/フィニッシュ.wav", finish(sfx_finish()), kRate);
    out.wav("SE/無敵.wav", finish(sfx_invincible()), kRate);
    out.wav("SE/戦闘終了.wav", finish(sfx_battle_over()), kRate);
    out.wav("SE/爆発.wav", finish(sfx_explosion()), kRate);
    out.wav("SE/刺す.wav", finish(sfx_stab()), kRate);
}

}  // namespace gf
