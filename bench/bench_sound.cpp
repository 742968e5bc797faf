// BM_LoadBattleTune: snd_load of the longest battle tune of the content, decoded whole
// and converted to the mixer's format (Part 1.104: the load happens inside the battle's
// first frame). Without the content in the run directory it loads a tune it encodes
// itself: 60 seconds of stereo at 44.1 kHz.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kit.h"
#include "platform/kit_test.h"

namespace {

// Built once by pick_tune. An empty cp932_path means no tune was found or encoded, and the
// benchmark then skips.
struct Tune {
    std::string cp932_path;  // what the game hands to snd_load
    std::string label;
};

// Encodes 60 s of stereo 44.1 kHz "music" (notes with overtones, a bass line and noise
// hits, so the bit rate is that of real music) into path. False on failure.
bool encode_fallback_tune(const std::string& path) {
    constexpr int RATE = 44100;
    // One minute in sample frames per channel: 60 × 44100 = 2,646,000.
    constexpr long FRAMES = 60L * RATE;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Stereo, variable bit rate at quality 0.5; if setup fails, the open file is closed and
    // nothing is written.
    if (vorbis_encode_init_vbr(&vi, 2, RATE, 0.5f) != 0) {
        std::fclose(file);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);
    ogg_packet h1, h2, h3;
    // The three header packets are queued first and flushed into their own pages before any audio.
    vorbis_analysis_headerout(&vd, &vc, &h1, &h2, &h3);
    ogg_stream_packetin(&os, &h1);
    ogg_stream_packetin(&os, &h2);
    ogg_stream_packetin(&os, &h3);
    ogg_page page;
    auto write_page = [&] {
        std::fwrite(page.header, 1, size_t(page.header_len), file);
        std::fwrite(page.body, 1, size_t(page.body_len), file);
    };
    while (ogg_stream_flush(&os, &page)) write_page();
    long done = 0;
    uint32_t seed = 1;
    // Audio goes in chunks of up to 1024 frames. After 2583 full chunks (2,644,992 frames) the
    // last one holds 1008. The next pass has n = 0, so writing zero frames marks the end of the
    // stream, and the drain below empties the remaining blocks before the loop stops.
    for (bool finished = false; !finished;) {
        const long n = std::min(1024L, FRAMES - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (long i = 0; i < n; ++i) {
                const double t = double(done + i) / RATE;
                const int note = int(t * 4);
                // The note changes four times a second and climbs by fifths folded into one octave
                // above 220 Hz: note 1 gives 7 semitones, about 329.6 Hz.
                const double f0 = 220.0 * std::pow(2.0, ((note * 7) % 12) / 12.0);
                // Each note fades within its quarter second, to e^-2 ≈ 0.135 at its end.
                const double env = std::exp(-std::fmod(t, 0.25) * 8);
                double v = 0.3 * env *
                           (std::sin(2 * M_PI * f0 * t) + 0.5 * std::sin(4 * M_PI * f0 * t) +
                            0.25 * std::sin(6 * M_PI * f0 * t));
                v += 0.2 * std::sin(2 * M_PI * 110 * t) * (0.5 + 0.5 * std::sin(t));
                // A linear congruential step with a fixed seed, so every run encodes the same
                // noise. The signed cast spreads it over [-1, 1).
                seed = seed * 1664525u + 1013904223u;
                const double noise = int32_t(seed) / 2147483648.0;
                // Noise hits sound only in the first 50 ms of each half second.
                if (std::fmod(t, 0.5) < 0.05) v += 0.3 * noise * std::exp(-std::fmod(t, 0.5) * 60);
                buffer[0][i] = float(v);
                // The right channel is a quieter copy of the left with a 330 Hz tone added.
                buffer[1][i] = float(0.8 * v + 0.1 * std::sin(2 * M_PI * 330 * t));
            }
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
            finished = true;
        }
        // Pages are written as soon as they fill, so the whole file is never held in memory.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) write_page();
            }
        }
    }
    while (ogg_stream_flush(&os, &page)) write_page();
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // Counts a failed close, which can carry a late write error, as a failure.
    return std::fclose(file) == 0;
}

const Tune& pick_tune() {
    static Tune tune = [] {
        Tune t;
        // The content's battle tunes: the longest is taken to be the largest file.
        long long largest = -1;
        // Stages 0 to 8 are checked through the UTF-8 spelling of the path. The kept path is the
        // plain literal's spelling, the one snd_load receives.
        for (int stage = 0; stage < 9; ++stage) {
            const std::string utf8 = std::string(reinterpret_cast<const char*>(u8"" GF_RUN_DIR "/sound/戦闘曲")) +
                                     std::to_string(stage) + ".ogg";
            struct stat st;
            if (stat(utf8.c_str(), &st) == 0 && st.st_size > largest) {
                largest = st.st_size;
                t.cp932_path = std::string(GF_RUN_DIR "/sound/戦闘曲") + std::to_string(stage) + ".ogg";
                t.label = "content battle tune " + std::to_string(stage) + " (" +
                          std::to_string(st.st_size / 1024) + " KB)";
            }
        }
        // No content tune exists. The fallback file name carries the process id, so runs at the
        // same time get separate files.
        if (largest < 0) {
            const char* tmp = std::getenv("TMPDIR");
            const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") +
                                     "/glimmerfray-bench-tune-" + std::to_string(getpid()) + ".ogg";
            if (encode_fallback_tune(path)) {
                t.cp932_path = path;
                t.label = "own 60 s stereo 44.1 kHz tune (no content in the run directory)";
                // Deletes the encoded file when the program exits.
                std::atexit([] { std::remove(pick_tune().cp932_path.c_str()); });
            }
        }
        return t;
    }();
    return tune;
}

void BM_LoadBattleTune(benchmark::State& state) {
    const Tune& tune = pick_tune();
    if (tune.cp932_path.empty()) {
        state.SkipWithError("no battle tune and none could be encoded");
        return;
    }
    // Holds the frame count from the last successful load. It stays 0 if the first load fails.
    int frames = 0;
    for (auto _ : state) {
        const int handle = snd_load(tune.cp932_path.c_str(), 3, -1);
        if (handle <= 0) {
            state.SkipWithError("snd_load failed");
            break;
        }
        frames = kit_test_sound_frames(handle);
        snd_delete(handle, 0);
    }
    state.SetLabel(tune.label);
    // Tune length as converted, in seconds at the mixer's rate.
    state.counters["tune_seconds"] = double(frames) / kit_test_mix_rate();
}

// Ten repetitions; only their aggregates are reported.
BENCHMARK(BM_LoadBattleTune)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
