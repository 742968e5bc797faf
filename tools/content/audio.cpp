/*
 * Builds sounds as float sample buffers, finishes them and writes them to disk. Oscillator values,
 * pitches and envelopes come from small pure functions, while remove_dc, band_limit and level
 * rewrite a buffer in place. level measures the RMS and builds a Limiter once from the sound's
 * per-frame peaks. It then alternates between rescaling and recomputing the limiter gain, so the
 * loudness lands on the target while scaled peaks stay under the ceiling. The writers produce mono
 * 16-bit WAV or stereo Ogg Vorbis through libvorbis, create missing folders through open_out, and
 * return false when opening, writing or closing fails, and write_ogg also when encoder setup
 * fails.
 */
#include "audio.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace gf {

double sine_of_phase(double phase) {
    // The table holds 4097 samples of one period so that table[i + 1] exists for the last i; it is
    // built once, on the first call.
    static const std::vector<double> table = [] {
        std::vector<double> t(4097);
        for (size_t i = 0; i < t.size(); ++i) t[i] = std::sin(2 * kPi * double(i) / 4096.0);
        return t;
    }();
    // Only the fractional part of phase matters, so phase counts cycles: 1.25 maps to x = 1024,
    // and table[1024] = sin(π/2) = 1. Values between entries are linearly interpolated.
    double x = (phase - std::floor(phase)) * 4096.0;
    size_t i = size_t(x);
    double f = x - double(i);
    return table[i] + (table[i + 1] - table[i]) * f;
}

double midi_hz(double note) {
    // Equal temperament with note 69 at 440 Hz: note 81 gives 880 Hz and note 60 about 261.6 Hz.
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

double adsr(double t, double len, double a, double d, double s, double r) {
    if (t < 0) return 0;
    double v;
    // The attack rises linearly from 0 to 1 over a, the decay falls linearly to s over d, and the
    // level then holds at s.
    if (t < a)
        v = t / a;
    else if (t < a + d)
        v = 1.0 - (1.0 - s) * (t - a) / d;
    else
        v = s;
    // Past len, the release replaces the stages above, even inside attack or decay. E.g. a = 0.01,
    // d = 0.1, s = 0.5, len = 0.05: the level at the end is 1 − 0.5·0.04/0.1 = 0.8, halfway
    // through r it is 0.8·0.5² = 0.2, and it is 0 from len + r on.
    if (t > len) {
        // Release from the level reached at the end of the note.
        double at_end = len < a ? len / a : len < a + d ? 1.0 - (1.0 - s) * (len - a) / d : s;
        double k = (t - len) / r;
        v = k >= 1.0 ? 0.0 : at_end * (1.0 - k) * (1.0 - k);
    }
    return v;
}

void remove_dc(float* s, size_t n, size_t stride, int rate) {
    OnePole lp;
    // Each sample has the output of lp subtracted, with the coefficient OnePole::coef gives for 15
    // and rate. A new OnePole is made per call. stride walks one channel of an interleaved buffer,
    // e.g. stride 2 reads s[0], s[2], ….
    const double a = OnePole::coef(15.0, rate);
    for (size_t i = 0; i < n; ++i) {
        double x = s[i * stride];
        s[i * stride] = float(x - lp.lp(x, a));
    }
}

// Modified Bessel function of the first kind, order 0 (for the Kaiser window).
static double bessel_i0(double x) {
    // Power series Σ((x/2)^k / k!)², each term being the previous one times (x / 2k)², summed over
    // 39 terms.
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

void band_limit(std::vector<float>& mono, int rate, double top_hz) {
    // Kaiser window with beta 6.76 (70 dB): 127 taps make a transition of 1.5 kHz at
    // 44.1 kHz, centred 1 kHz below top_hz.
    constexpr int kTaps = 127, kMid = kTaps / 2;
    constexpr double kBeta = 6.76;
    // The cutoff, in cycles per sample, lies 1 kHz below top_hz: top_hz 16000 at 44100 gives
    // 15000/44100 ≈ 0.34.
    const double fc = (top_hz - 1000.0) / rate;
    double taps[kTaps], sum = 0;
    for (int j = 0; j < kTaps; ++j) {
        const int m = j - kMid;
        // The centre tap takes the sinc's limit 2·fc, and r runs from −1 to 1 across the taps for
        // the window.
        const double sinc = m == 0 ? 2 * fc : std::sin(2 * kPi * fc * m) / (kPi * m);
        const double r = double(m) / kMid;
        taps[j] = sinc * bessel_i0(kBeta * std::sqrt(1 - r * r)) / bessel_i0(kBeta);
        sum += taps[j];
    }
    float tap[kTaps];
    // Dividing by the sum makes the taps add up to 1, so a constant signal passes unchanged.
    for (int j = 0; j < kTaps; ++j) tap[j] = float(taps[j] / sum);
    // Tap by tap over blocks that stay in the cache (a loop the compiler vectorises), on a
    // zero-padded copy.
    constexpr size_t kBlock = 2048;
    const size_t n = mono.size();
    // kMid zeros on each side let every output read 127 inputs. Output i uses in[i .. i + 126],
    // centred on mono[i], so the filter adds no delay and its result can overwrite mono.
    std::vector<float> in(n + 2 * kMid, 0.0f);
    std::copy(mono.begin(), mono.end(), in.begin() + kMid);
    for (size_t b = 0; b < n; b += kBlock) {
        const size_t len = std::min(kBlock, n - b);
        // acc holds 2048 floats on the stack. The last block may be shorter, and an empty mono
        // skips the loop.
        float acc[kBlock] = {};
        // The taps are symmetric: each pair of samples shares one.
        const float* src = in.data() + b;
        for (size_t i = 0; i < len; ++i) acc[i] = tap[kMid] * src[i + kMid];
        for (int j = 0; j < kMid; ++j) {
            const float* lo = src + j;
            // tap[j] equals tap[126 − j] by construction, so one multiply covers both samples.
            const float* hi = src + (kTaps - 1 - j);
            for (size_t i = 0; i < len; ++i) acc[i] += tap[j] * (lo[i] + hi[i]);
        }
        std::copy(acc, acc + len, mono.begin() + long(b));
    }
}

// The look-ahead limiter over one sound. peak[j] is the highest level of the frame j - 3w
// (frames -3w to frames + 3w, wrapped or silent past the end); gain_for fills gain[n], the
// mean over n +- w of the least gain that any frame within w of each of those needs, so it
// never exceeds what frame n itself needs.
struct Limiter {
    // w is rate / 500 frames, e.g. 88 at 44100.
    long frames = 0, w = 0;
    std::vector<float> peak;
    std::vector<double> need, least, gain;
    std::vector<long> window;  // indices into need, their values increasing

    Limiter(const std::vector<float>& s, size_t channels, int rate, size_t loop_from)
        : frames(long(s.size() / channels)), w(long(rate / 500)) {
        // The extra 6w entries cover 3w frames of lead-in and 3w frames past the end.
        const size_t n = size_t(frames + 6 * w);
        peak.assign(n, 0.0f);
        need.resize(n);
        least.assign(n, 1.0);
        window.resize(n);
        gain.resize(size_t(frames));
        for (long j = 0; j < long(n); ++j) {
            long m = j - 3 * w;
            if (m < 0) continue;
            if (m >= frames) {
                if (long(loop_from) >= frames) continue;
                // Past the end, frames wrap into [loop_from, frames): with frames 1000 and
                // loop_from 400, frame 1005 reads frame 405.
                m = long(loop_from) + (m - frames) % (frames - long(loop_from));
            }
            for (size_t c = 0; c < channels; ++c)
                peak[size_t(j)] = std::max(peak[size_t(j)], std::fabs(s[size_t(m) * channels + c]));
        }
    }

    // The gain that holds the sound, scaled by scale, under ceiling.
    void gain_for(double scale, double ceiling) {
        for (size_t j = 0; j < need.size(); ++j) {
            const double a = peak[j] * scale;
            need[j] = a > ceiling ? ceiling / a : 1.0;
        }
        size_t head = 0, tail = 0;
        // window is a monotonic queue: each push first drops entries whose need is larger or
        // equal, so window[head] holds the least need in k − 2w .. k. At most one index leaves per
        // step, so an if is enough.
        for (long k = 0; k < long(need.size()); ++k) {
            while (tail > head && need[size_t(window[tail - 1])] >= need[size_t(k)]) --tail;
            window[tail++] = k;
            if (window[head] < k - 2 * w) ++head;
            // The minimum is stored at the window's centre, k − w; the first and last w entries of
            // least keep their 1.0.
            if (k >= 2 * w) least[size_t(k - w)] = need[size_t(window[head])];
        }
        double sum = 0;
        // A running sum over 2w + 1 entries makes gain[n] the mean of least[n + 2w .. n + 4w],
        // centred on n + 3w, which is frame n's peak entry.
        for (long j = 2 * w; j <= 4 * w; ++j) sum += least[size_t(j)];
        for (long n = 0; n < frames; ++n) {
            gain[size_t(n)] = sum / double(2 * w + 1);
            sum += least[size_t(n + 4 * w + 1)] - least[size_t(n + 2 * w)];
        }
    }
};

void level(std::vector<float>& s, size_t channels, int rate, double rms, size_t measured,
           double ceiling, size_t loop_from) {
    Limiter lim(s, channels, rate, loop_from);
    // The RMS is measured over at most the first measured frames.
    const size_t count = std::min(measured * channels, s.size());
    auto rms_with = [&](double scale, bool limited) {
        double e = 0;
        for (size_t i = 0; i < count; ++i) {
            const double v = s[i] * scale * (limited ? lim.gain[i / channels] : 1.0);
            e += v * v;
        }
        return count ? std::sqrt(e / double(count)) : 0.0;
    };
    // The initial scale brings the unlimited RMS to the target; the 1e-9 floor keeps silence from
    // dividing by zero.
    double scale = rms / std::max(rms_with(1.0, false), 1e-9);
    for (int pass = 0; pass < 3; ++pass) {  // the limiter takes a little of the level away
        lim.gain_for(scale, ceiling);
        // Passes 0 and 1 rescale to make up the level the limiter took, and pass 2 only recomputes
        // the gain for the final scale. E.g. target 0.2 with a raw RMS of 0.1 gives scale 2; if
        // limiting leaves 0.18, the scale becomes 2·0.2/0.18 ≈ 2.22.
        if (pass < 2) scale *= rms / std::max(rms_with(scale, true), 1e-9);
    }
    // Every sample, including those past measured, gets the same scale and its own frame's gain.
    for (size_t i = 0; i < s.size(); ++i) s[i] = float(s[i] * scale * lim.gain[i / channels]);
}

static FILE* open_out(const std::string& path) {
    // u8path reads the string as UTF-8. A failure to create folders is ignored here and shows up
    // as fopen returning null.
    std::filesystem::path p = std::filesystem::u8path(path);
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    return std::fopen(p.c_str(), "wb");
}

static void put16(std::vector<uint8_t>& b, uint32_t v) {
    // Little-endian order: put32 with 0x12345678 writes 78 56 34 12.
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
static void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

bool write_wav(const std::string& path, const std::vector<float>& mono, int rate) {
    std::vector<uint8_t> b;
    uint32_t data = uint32_t(mono.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts the 36 header bytes after it plus the data.
    put32(b, 36 + data);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, uint32_t(rate));
    // A byte rate of rate × 2 and a block align of 2 describe one 16-bit channel.
    put32(b, uint32_t(rate * 2));
    put16(b, 2);
    put16(b, 16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, data);
    for (float f : mono) {
        double v = std::clamp(double(f), -1.0, 1.0);
        // Samples are clamped, scaled by 32767 and rounded, so −1.0 becomes −32767 and is stored
        // as 0x8001 through the int16 to uint16 cast.
        put16(b, uint16_t(int16_t(std::lround(v * 32767.0))));
    }
    // The whole file is built in memory and written at once; the result is false on an open
    // failure, a short write or a close failure.
    FILE* f = open_out(path);
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return (std::fclose(f) == 0) && ok;
}

bool write_ogg(const std::string& path, const Stereo& buf, double quality, int serial) {
    FILE* f = open_out(path);
    if (!f) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Two channels at buf.rate; a failed VBR setup frees vi and closes the file before returning.
    if (vorbis_encode_init_vbr(&vi, 2, buf.rate, float(quality)) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "TITLE", "Glimmerfray");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    // serial identifies the logical Ogg stream.
    ogg_stream_init(&os, serial);
    ogg_packet hdr, hdr_comm, hdr_code;
    vorbis_analysis_headerout(&vd, &vc, &hdr, &hdr_comm, &hdr_code);
    ogg_stream_packetin(&os, &hdr);
    ogg_stream_packetin(&os, &hdr_comm);
    ogg_stream_packetin(&os, &hdr_code);
    ogg_page og;
    ogg_packet op;
    bool ok = true;
    auto write_page = [&](const ogg_page& pg) {
        ok &= std::fwrite(pg.header, 1, size_t(pg.header_len), f) == size_t(pg.header_len);
        ok &= std::fwrite(pg.body, 1, size_t(pg.body_len), f) == size_t(pg.body_len);
    };
    while (ogg_stream_flush(&os, &og) != 0) write_page(og);

    const size_t chunk = 4096;
    size_t n = buf.frames(), pos = 0;
    bool eos = false;
    while (!eos) {
        size_t todo = std::min(chunk, n - pos);
        // With no samples left, a zero-length write marks the end, so the encoder emits its last
        // blocks and a page carrying the end-of-stream flag, which ends the loop.
        if (todo == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** in = vorbis_analysis_buffer(&vd, int(todo));
            for (size_t i = 0; i < todo; ++i) {
                // buf.s is interleaved left, right, and the encoder takes a separate array per
                // channel.
                in[0][i] = std::clamp(buf.s[2 * (pos + i)], -1.0f, 1.0f);
                in[1][i] = std::clamp(buf.s[2 * (pos + i) + 1], -1.0f, 1.0f);
            }
            vorbis_analysis_wrote(&vd, int(todo));
            pos += todo;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (!eos && ogg_stream_pageout(&os, &og) != 0) {
                    write_page(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
    }
    // The encoder structures are freed in the reverse order of their setup.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return (std::fclose(f) == 0) && ok;
}

}  // namespace gf
