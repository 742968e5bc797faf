// The content check of the sounds' levels, on the generated files in the run directory: no
// DC offset, nothing above 16 kHz, the loudness plan of docs/sound.md (every
// effect 6 dB over the loudest tune in its first 200 ms), and the real mixer's output
// unclipped when the loudest tune plays with the three loudest effects at once.
//
// This file is compiled with CP932 execution strings: the paths below are the game's own
// (CP932, as snd_load takes them) and are turned into UTF-8 to open the files directly.
#include <algorithm>
#include <numeric>

#include "sound_fixtures.h"
#include "sound_levels.h"

using namespace sound_levels;

namespace {

const char* const kEffects[] = {"SE/1up.wav",      "SE/落下.wav",         "SE/Cancel.wav",
                                "SE/Select.wav",   "SE/Enter.wav",        "SE/Damage.wav",
                                "SE/確定音.wav",   "SE/フィニッシュ.wav", "SE/無敵.wav",
                                "SE/戦闘終了.wav", "SE/爆発.wav",         "SE/刺す.wav"};

const char* const kTunes[] = {"sound/メニュー画面.ogg", "sound/戦闘曲0.ogg", "sound/戦闘曲1.ogg",
                              "sound/戦闘曲2.ogg",      "sound/戦闘曲3.ogg", "sound/戦闘曲4.ogg",
                              "sound/戦闘曲5.ogg",      "sound/戦闘曲6.ogg", "sound/戦闘曲7.ogg",
                              "sound/戦闘曲8.ogg"};

const int kLoopMs[10] = {0, 0, 23800, 6300, 5233, 11000, 5570, 0, 0, 12085};

std::string run_path_cp932(const char* rel) {
    return std::string(GF_RUN_DIR) + "/" + rel;
}

std::string utf8_of(const std::string& cp932) {
    std::string utf8(cp932.size() * 3 + 4, '\0');
    utf8.resize(size_t(plat_cp932_to_utf8(cp932.c_str(), utf8.data(), int(utf8.size()))));
    return utf8;
}

struct Figures {
    std::string name;
    Pcm pcm;
    double first_rms = 0;  // over the first 200 ms (the whole of a shorter sound)
    double peak = 0;
};

std::vector<Figures> read_all(const char* const* names, size_t count, bool tunes) {
    std::vector<Figures> out;
    for (size_t i = 0; i < count; ++i) {
        Figures f;
        f.name = utf8_of(names[i]);
        const std::string path = utf8_of(run_path_cp932(names[i]));
        f.pcm = tunes ? read_ogg(path) : read_wav(path);
        f.first_rms = rms(f.pcm, 0, size_t(f.pcm.rate / 5));
        f.peak = peak(f.pcm);
        out.push_back(std::move(f));
    }
    return out;
}

std::vector<Figures> effects() {
    return read_all(kEffects, std::size(kEffects), false);
}

std::vector<Figures> tunes() {
    return read_all(kTunes, std::size(kTunes), true);
}

// Indices by peak, highest first; among equal peaks the louder first 200 ms first.
std::vector<size_t> loudest_first(const std::vector<Figures>& all) {
    std::vector<size_t> order(all.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::pair(all[a].peak, all[a].first_rms) > std::pair(all[b].peak, all[b].first_rms);
    });
    return order;
}

TEST(ContentSound, NoDcOffsetAndNothingAbove16kHz) {
    std::vector<Figures> all = effects();
    for (Figures& t : tunes()) all.push_back(std::move(t));
    for (const Figures& f : all) {
        ASSERT_TRUE(f.pcm.ok) << f.name;
        for (int ch = 0; ch < f.pcm.channels; ++ch)
            EXPECT_LE(std::fabs(dc(f.pcm, ch)), 0.002) << f.name << " channel " << ch;
        // Everything plays at 44.1 kHz: nothing of the synthesis (or its aliases, or the
        // drums' noise) may reach 16-22 kHz.
        EXPECT_EQ(f.pcm.rate, kit_test_mix_rate()) << f.name;
        EXPECT_LE(db_above(f.pcm, 16000), -60.0) << f.name;
    }
}

TEST(ContentSound, EveryEffectStandsOutOverTheLoudestTune) {
    double tune_rms = 0;
    std::string loudest;
    for (const Figures& t : tunes()) {
        ASSERT_TRUE(t.pcm.ok) << t.name;
        const double r = rms(t.pcm, 0, t.pcm.frames());
        if (r > tune_rms) {
            tune_rms = r;
            loudest = t.name;
        }
    }
    for (const Figures& e : effects()) {
        ASSERT_TRUE(e.pcm.ok) << e.name;
        EXPECT_GE(db(e.first_rms) - db(tune_rms), 6.0)
            << e.name << " at " << db(e.first_rms) << " dBFS in its first 200 ms, " << loudest
            << " at " << db(tune_rms) << " dBFS";
    }
}

}  // namespace

// The loudest tune (by peak) plays as the game plays it, and the three loudest effects
// start together again and again along it, each time when the last has ended: no sample of
// the mixer's output reaches the limits.
TEST_F(SoundTest, LoudestTuneWithTheThreeLoudestEffectsNeverClips) {
    const std::vector<Figures> fx = effects(), music = tunes();
    const size_t tune = loudest_first(music)[0];
    const std::vector<size_t> order = loudest_first(fx);
    const int handle = snd_load(run_path_cp932(kTunes[tune]).c_str(), 3, -1);
    ASSERT_GT(handle, 0) << music[tune].name;
    ASSERT_EQ(snd_set_loop_start_ms(kLoopMs[tune], handle), 0);
    int effect[3];
    int longest = 0;
    for (int i = 0; i < 3; ++i) {
        effect[i] = snd_load(run_path_cp932(kEffects[order[size_t(i)]]).c_str(), 3, -1);
        ASSERT_GT(effect[i], 0) << fx[order[size_t(i)]].name;
        longest = std::max(longest, kit_test_sound_frames(effect[i]));
    }
    ASSERT_EQ(snd_play(handle, SND_PLAY_LOOP, 1), 0);
    const int frames = kit_test_sound_frames(handle);
    int clipped = 0, highest = 0, starts = 0;
    std::vector<int16_t> out(size_t(longest) * 2);
    for (int done = 0; done < frames; done += longest, ++starts) {
        for (int h : effect) ASSERT_EQ(snd_play(h, SND_PLAY_BACKGROUND, 1), 0);
        ASSERT_EQ(kit_test_mix(out.data(), longest), longest);
        for (int16_t s : out) {
            clipped += s == 32767 || s == -32768;
            highest = std::max(highest, std::abs(int(s)));
        }
    }
    EXPECT_EQ(clipped, 0) << music[tune].name << " with " << fx[order[0]].name << ", "
                          << fx[order[1]].name << " and " << fx[order[2]].name << " started "
                          << starts << " times; highest sample " << highest;
}
