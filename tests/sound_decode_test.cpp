// The sound loader: WAV variants through SDL_LoadWAV_RW, Ogg Vorbis through vorbisfile,
// every sound converted to the mixer's 44100 Hz stereo S16 at load.
#include <cstdlib>

#include "sound_fixtures.h"

using namespace sound_fixtures;

namespace {

int load(const std::vector<uint8_t>& bytes, int voices = 3) {
    return kit_test_sound_load_memory(bytes.data(), bytes.size(), voices);
}

// Plays a sound once and reads its converted samples back from the mixer.
std::vector<int16_t> converted(int handle) {
    const int frames = kit_test_sound_frames(handle);
    EXPECT_GT(frames, 0);
    if (frames <= 0) return {};
    EXPECT_EQ(snd_play(handle, SND_PLAY_BACKGROUND, 1), 0);
    std::vector<int16_t> out = mix(frames);
    EXPECT_EQ(kit_test_sound_voices_playing(handle), 0);
    return out;
}

}  // namespace

TEST_F(SoundTest, Wav16BitStereoIsTakenAsItIs) {
    std::vector<int16_t> samples;
    for (int i = 0; i < 500; ++i) {
        samples.push_back(int16_t(i * 7 - 1000));
        samples.push_back(int16_t(-i * 11 + 3000));
    }
    const int h = load(mixer_format_wav(samples));
    ASSERT_GT(h, 0);
    EXPECT_EQ(kit_test_sound_frames(h), 500);
    EXPECT_EQ(converted(h), samples);
}

TEST_F(SoundTest, Wav8BitMonoBecomes16BitStereo) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 256; ++i) data.push_back(uint8_t(i));
    WavSpec spec;
    spec.bits = 8;
    const int h = load(make_wav(spec, data));
    ASSERT_GT(h, 0);
    ASSERT_EQ(kit_test_sound_frames(h), 256);
    const std::vector<int16_t> out = converted(h);
    for (int i = 0; i < 256; ++i) {
        const int expected = (i - 128) * 256;  // unsigned 8-bit: 128 is silence
        EXPECT_NEAR(out[size_t(i) * 2], expected, 2) << i;
        EXPECT_EQ(out[size_t(i) * 2], out[size_t(i) * 2 + 1]) << i;
    }
}

TEST_F(SoundTest, Wav48kHzIsResampledTo44100) {
    WavSpec spec;
    spec.rate = 48000;
    const int frames = 48000;  // one second
    const int h = load(make_wav(spec, s16_bytes(std::vector<int16_t>(frames, 10000))));
    ASSERT_GT(h, 0);
    EXPECT_NEAR(kit_test_sound_frames(h), 44100, 150);
    const std::vector<int16_t> out = converted(h);
    // A constant stays that constant away from the edges.
    for (int i = 2000; i < 40000; i += 97) EXPECT_NEAR(out[size_t(i) * 2], 10000, 60) << i;
}

TEST_F(SoundTest, WavPitchSurvivesResampling) {
    // 1 kHz at 48 kHz: still 1 kHz at 44.1 kHz (2000 zero crossings a second).
    WavSpec spec;
    spec.rate = 48000;
    std::vector<int16_t> samples;
    for (int i = 0; i < 48000; ++i)
        samples.push_back(int16_t(12000 * std::sin(2 * M_PI * 1000.0 * i / 48000)));
    const int h = load(make_wav(spec, s16_bytes(samples)));
    ASSERT_GT(h, 0);
    const std::vector<int16_t> out = converted(h);
    int crossings = 0;
    for (size_t i = 1000; i + 1 < 44100 - 1000; ++i) {
        if ((out[i * 2] < 0) != (out[(i + 1) * 2] < 0)) ++crossings;
    }
    // 42100 frames at 44100 Hz of a 1 kHz tone: about 1909 crossings.
    EXPECT_NEAR(crossings, 1909, 6);
}

TEST_F(SoundTest, WavWithAListChunkBeforeTheData) {
    WavSpec spec;
    spec.channels = 2;
    spec.list_before_data = true;
    std::vector<int16_t> samples;
    for (int i = 0; i < 200; ++i) {
        samples.push_back(int16_t(i));
        samples.push_back(int16_t(-i));
    }
    const int h = load(make_wav(spec, s16_bytes(samples)));
    ASSERT_GT(h, 0);
    EXPECT_EQ(kit_test_sound_frames(h), 200);
    EXPECT_EQ(converted(h), samples);
}

TEST_F(SoundTest, WavFloat24BitAndExtensible) {
    // 32-bit float mono.
    {
        WavSpec spec;
        spec.tag = 3;
        spec.bits = 32;
        std::vector<uint8_t> data;
        for (float v : {0.5f, -0.5f, 0.25f, 0.0f}) {
            uint32_t bits;
            std::memcpy(&bits, &v, 4);
            put32(data, bits);
        }
        const int h = load(make_wav(spec, data));
        ASSERT_GT(h, 0);
        const std::vector<int16_t> out = converted(h);
        ASSERT_EQ(out.size(), 8u);
        EXPECT_NEAR(out[0], 16384, 2);
        EXPECT_NEAR(out[2], -16384, 2);
        EXPECT_NEAR(out[4], 8192, 2);
        EXPECT_EQ(out[6], 0);
    }
    // 24-bit PCM mono.
    {
        WavSpec spec;
        spec.bits = 24;
        std::vector<uint8_t> data;
        for (int32_t v : {0x400000, -0x400000, 0x100000}) {
            data.push_back(uint8_t(v));
            data.push_back(uint8_t(v >> 8));
            data.push_back(uint8_t(v >> 16));
        }
        const int h = load(make_wav(spec, data));
        ASSERT_GT(h, 0);
        const std::vector<int16_t> out = converted(h);
        ASSERT_EQ(out.size(), 6u);
        EXPECT_NEAR(out[0], 16384, 2);
        EXPECT_NEAR(out[2], -16384, 2);
        EXPECT_NEAR(out[4], 4096, 2);
    }
    // WAVE_FORMAT_EXTENSIBLE, 16-bit stereo PCM.
    {
        WavSpec spec;
        spec.channels = 2;
        spec.extensible = true;
        const std::vector<int16_t> samples = {100, -100, 2000, -2000, 30000, -30000};
        const int h = load(make_wav(spec, s16_bytes(samples)));
        ASSERT_GT(h, 0);
        EXPECT_EQ(converted(h), samples);
    }
}

TEST_F(SoundTest, WavWithAPlaceholderDataSizeLoadsWhatTheFileHolds) {
    // Streaming tools write 0xFFFFFFFF (or another size past the end) before they know it.
    WavSpec spec;
    spec.channels = 2;
    spec.declare_data_size = true;
    spec.declared_data_size = 0xFFFFFFFFu;
    std::vector<int16_t> samples;
    for (int i = 0; i < 300; ++i) {
        samples.push_back(int16_t(i));
        samples.push_back(int16_t(i));
    }
    const std::vector<uint8_t> wav = make_wav(spec, s16_bytes(samples));
    const int h = load(wav);
    ASSERT_GT(h, 0);
    EXPECT_EQ(kit_test_sound_frames(h), 300);
    // What was allocated for it is bounded by the file, not by the 4 GB it declares.
    EXPECT_LE(kit_test_sound_last_decode_allocation(), 2 * wav.size() + 4096);
    EXPECT_EQ(converted(h), samples);
}

TEST_F(SoundTest, SndLoadReadsAFileByItsCp932Path) {
    const std::string dir = make_temp_dir("sound-path");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(mkdir((dir + "/SE").c_str(), 0755), 0);
    // On disk the name is UTF-8; the game passes CP932 (this file's plain literals).
    ASSERT_TRUE(write_file(dir + reinterpret_cast<const char*>(u8"/SE/確定音.wav"), ramp_wav(123)));
    const std::string cp932_path = dir + "/SE/確定音.wav";
    ASSERT_NE(cp932_path, dir + reinterpret_cast<const char*>(u8"/SE/確定音.wav"));
    const int h = snd_load(cp932_path.c_str(), 3, -1);
    EXPECT_GT(h, 0);
    EXPECT_EQ(kit_test_sound_frames(h), 123);
    EXPECT_EQ(snd_load((dir + "/SE/無い.wav").c_str(), 3, -1), -1);
    remove_tree(dir);
}

TEST_F(SoundTest, OggStereo44100DecodesToItsExactLength) {
    const int frames = 30000;
    const std::vector<uint8_t> ogg = encode_ogg(sine(frames, 2, 44100, 440.0, 0.5), 2, 44100);
    ASSERT_FALSE(ogg.empty());
    const int h = load(ogg);
    ASSERT_GT(h, 0);
    EXPECT_EQ(kit_test_sound_frames(h), frames);
    const std::vector<int16_t> out = converted(h);
    int peak = 0;
    for (int16_t s : out) peak = std::max(peak, std::abs(int(s)));
    EXPECT_NEAR(peak, 16384, 2500);  // a 0.5 sine, give or take the codec
}

TEST_F(SoundTest, OggMono22050IsConverted) {
    const std::vector<uint8_t> ogg = encode_ogg(sine(22050, 1, 22050, 300.0, 0.5), 1, 22050);
    ASSERT_FALSE(ogg.empty());
    const int h = load(ogg);
    ASSERT_GT(h, 0);
    EXPECT_EQ(kit_test_sound_frames(h), 44100);
    ASSERT_EQ(snd_set_loop_start_ms(500, h), 0);  // sample 11025 of the file: frame 22050
    EXPECT_EQ(kit_test_sound_loop_frame(h), 22050);
    const std::vector<int16_t> out = converted(h);
    for (size_t i = 0; i < out.size(); i += 2)
        ASSERT_EQ(out[i], out[i + 1]) << "mono on both sides";
}

TEST_F(SoundTest, ALongOgg32kHzTuneIsDecodedAndResampledWhole) {
    // Three seconds of 32 kHz stereo (any Ogg tune beside the game may be): long enough that
    // decoding and resampling run side by side.
    const int frames = 96000;
    const std::vector<uint8_t> ogg =
        encode_ogg(sine(frames, 2, 32000, 1000.0, 0.5), 2, 32000, 0.4f);
    ASSERT_FALSE(ogg.empty());
    const int h = load(ogg);
    ASSERT_GT(h, 0);
    EXPECT_NEAR(kit_test_sound_frames(h), 132300, 200);  // 3 s at 44100 Hz
    // Loop start 1250 ms: sample 40000 of the file, 5/12 of the way through.
    ASSERT_EQ(snd_set_loop_start_ms(1250, h), 0);
    EXPECT_EQ(kit_test_sound_loop_frame(h),
              int(int64_t(40000) * kit_test_sound_frames(h) / frames));
    const std::vector<int16_t> out = converted(h);
    // Still a 1 kHz tone all the way through: 2000 zero crossings a second.
    int crossings = 0;
    for (size_t i = 4410; i + 1 < size_t(kit_test_sound_frames(h)) - 4410; ++i) {
        if ((out[i * 2] < 0) != (out[(i + 1) * 2] < 0)) ++crossings;
    }
    const double seconds = (kit_test_sound_frames(h) - 2 * 4410) / 44100.0;
    EXPECT_NEAR(crossings, 2000 * seconds, 8);
}

namespace {

// The byte offsets of the Ogg pages in a file.
std::vector<size_t> ogg_pages(const std::vector<uint8_t>& ogg) {
    std::vector<size_t> pages;
    size_t at = 0;
    while (at + 27 <= ogg.size() && std::memcmp(&ogg[at], "OggS", 4) == 0) {
        pages.push_back(at);
        const size_t segments = ogg[at + 26];
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += ogg[at + 27 + i];
        at += 27 + segments + body;
    }
    return pages;
}

}  // namespace

TEST_F(SoundTest, OggWithAMissingPageSkipsTheHole) {
    const std::vector<uint8_t> ogg = encode_ogg(noise(88200, 1), 1, 44100, 0.5f);
    const std::vector<size_t> pages = ogg_pages(ogg);
    ASSERT_GE(pages.size(), 8u);
    // Cut out one page in the middle of the audio.
    const size_t cut = pages.size() / 2;
    std::vector<uint8_t> holed(ogg.begin(), ogg.begin() + long(pages[cut]));
    holed.insert(holed.end(), ogg.begin() + long(pages[cut + 1]), ogg.end());
    const int h = load(holed);
    ASSERT_GT(h, 0);
    EXPECT_GT(kit_test_sound_frames(h), 44100);
    EXPECT_LE(kit_test_sound_frames(h), 88200);
}
