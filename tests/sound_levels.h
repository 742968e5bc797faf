// Measuring the generated sounds: reading a WAV or Ogg Vorbis file whole as floats, and the
// figures the content check holds them to (DC offset, peak, RMS over a stretch, the level of
// the strongest component above a frequency).
#pragma once

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace sound_levels {

// Samples of one file at its own rate, interleaved, -1..1.
struct Pcm {
    bool ok = false;
    int rate = 0;
    int channels = 0;
    std::vector<float> s;
    size_t frames() const { return channels ? s.size() / size_t(channels) : 0; }
};

// 16-bit WAV through SDL_LoadWAV (the content tool writes no other kind).
inline Pcm read_wav(const std::string& path) {
    Pcm out;
    SDL_AudioSpec spec;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(path.c_str(), &spec, &buf, &len)) return out;
    if (spec.format == AUDIO_S16LSB) {
        out.ok = true;
        out.rate = spec.freq;
        out.channels = spec.channels;
        const auto* p = reinterpret_cast<const int16_t*>(buf);
        for (Uint32 i = 0; i < len / 2; ++i) out.s.push_back(float(p[i]) / 32768.0f);
    }
    SDL_FreeWAV(buf);
    return out;
}

inline Pcm read_ogg(const std::string& path) {
    Pcm out;
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return out;
    vorbis_info* vi = ov_info(&vf, -1);
    out.rate = int(vi->rate);
    out.channels = vi->channels;
    out.s.resize(size_t(ov_pcm_total(&vf, -1)) * size_t(out.channels));
    const size_t ch = size_t(out.channels);
    size_t at = 0;
    int section = 0;
    for (;;) {
        float** pcm = nullptr;
        long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n == OV_HOLE) continue;
        if (n < 0 || at + size_t(n) * ch > out.s.size()) {
            ov_clear(&vf);
            return out;
        }
        if (n == 0) break;
        float* dst = out.s.data() + at;
        for (size_t c = 0; c < ch; ++c)
            for (size_t i = 0; i < size_t(n); ++i) dst[i * ch + c] = pcm[c][i];
        at += size_t(n) * ch;
    }
    ov_clear(&vf);
    out.ok = at == out.s.size();
    return out;
}

// The mean of one channel: the DC offset, as a fraction of full scale.
// (Plain loops over the data: the tests are built without optimisation.)
inline double dc(const Pcm& p, int channel) {
    const float* s = p.s.data();
    const size_t n = p.s.size(), step = size_t(p.channels);
    double sum = 0;
    for (size_t i = size_t(channel); i < n; i += step) sum += s[i];
    return p.frames() ? sum / double(p.frames()) : 0.0;
}

inline double peak(const Pcm& p) {
    const float* s = p.s.data();
    const size_t n = p.s.size();
    float hi = 0, lo = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] > hi) hi = s[i];
        if (s[i] < lo) lo = s[i];
    }
    return hi > -lo ? hi : -lo;
}

// RMS over frames [from, to) of every channel (to is clamped to the end).
inline double rms(const Pcm& p, size_t from, size_t to) {
    to = std::min(to, p.frames());
    if (from >= to) return 0.0;
    const float* s = p.s.data();
    const size_t end = to * size_t(p.channels);
    double e = 0;
    for (size_t i = from * size_t(p.channels); i < end; ++i) e += double(s[i]) * s[i];
    return std::sqrt(e / double((to - from) * size_t(p.channels)));
}

inline double db(double v) {
    return 20.0 * std::log10(std::max(v, 1e-12));
}

// In-place radix-2 FFT of re + i im (n a power of two), on plain arrays: the tests are
// built without optimisation.
inline void fft(std::vector<double>& re, std::vector<double>& im) {
    const size_t n = re.size();
    double* r = re.data();
    double* m = im.data();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(r[i], r[j]);
            std::swap(m[i], m[j]);
        }
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2.0 * M_PI / double(len);
        const double wr = std::cos(ang), wi = std::sin(ang);
        for (size_t i = 0; i < n; i += len) {
            double cr = 1.0, ci = 0.0;
            for (size_t k = 0; k < len / 2; ++k) {
                const size_t a = i + k, b = a + len / 2;
                const double vr = r[b] * cr - m[b] * ci, vi = r[b] * ci + m[b] * cr;
                r[b] = r[a] - vr;
                m[b] = m[a] - vi;
                r[a] += vr;
                m[a] += vi;
                const double t = cr * wr - ci * wi;
                ci = cr * wi + ci * wr;
                cr = t;
            }
        }
    }
}

// The strongest component above hz, in dB below the strongest component of the whole file:
// Blackman-Harris windowed spectra of 4096 frames over the first channel, the maximum of
// every bin over all of them. The windows overlap by half, or for a long file are spread
// over it at most 128 of them. A file whose rate holds nothing above hz gives -infinity.
inline double db_above(const Pcm& p, double hz) {
    constexpr size_t N = 4096;
    const size_t first_bin = size_t(std::ceil(hz * N / p.rate));
    if (first_bin >= N / 2 || p.frames() == 0) return -HUGE_VAL;
    std::vector<double> window(N);
    for (size_t i = 0; i < N; ++i) {
        const double x = 2.0 * M_PI * double(i) / double(N);
        window[i] =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    }
    std::vector<double> most(N / 2 + 1, 0.0), re(N), im(N);
    const size_t hop = std::max(N / 2, p.frames() / 128);
    for (size_t start = 0; start < p.frames(); start += hop) {
        for (size_t i = 0; i < N; ++i) {
            const size_t f = start + i;
            re[i] = (f < p.frames() ? p.s[f * size_t(p.channels)] : 0.0) * window[i];
            im[i] = 0.0;
        }
        fft(re, im);
        for (size_t k = 0; k <= N / 2; ++k) {
            const double mag = std::sqrt(re[k] * re[k] + im[k] * im[k]);
            if (mag > most[k]) most[k] = mag;
        }
    }
    const double all = *std::max_element(most.begin(), most.end());
    const double above = *std::max_element(most.begin() + long(first_bin), most.end());
    return db(above) - db(all);
}

}  // namespace sound_levels
