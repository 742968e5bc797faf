// Hostile sound files: missing, empty, truncated, corrupt, or declaring absurd sizes.
// Each gives -1 (or, where the file still holds whole sound, loads that part) and never
// crashes; absurd sizes are refused before anything is allocated for them.
#include <SDL.h>
#include <fcntl.h>

#include "sound_fixtures.h"

using namespace sound_fixtures;

namespace {

int load(const std::vector<uint8_t>& bytes) {
    return kit_test_sound_load_memory(bytes.data(), bytes.size(), 3);
}

// Watches SDL's allocations (forwarding to SDL's own functions) and keeps the largest.
class SdlAllocationWatch {
public:
    SdlAllocationWatch() {
        SDL_GetMemoryFunctions(&s_malloc, &s_calloc, &s_realloc, &s_free);
        s_largest = 0;
        SDL_SetMemoryFunctions(watch_malloc, watch_calloc, watch_realloc, s_free);
    }
    ~SdlAllocationWatch() { SDL_SetMemoryFunctions(s_malloc, s_calloc, s_realloc, s_free); }
    SdlAllocationWatch(const SdlAllocationWatch&) = delete;
    SdlAllocationWatch& operator=(const SdlAllocationWatch&) = delete;
    static size_t largest() { return s_largest; }

private:
    static void note(size_t n) {
        if (n > s_largest) s_largest = n;
    }
    static void* SDLCALL watch_malloc(size_t n) {
        note(n);
        return s_malloc(n);
    }
    static void* SDLCALL watch_calloc(size_t count, size_t n) {
        note(count * n);
        return s_calloc(count, n);
    }
    static void* SDLCALL watch_realloc(void* p, size_t n) {
        note(n);
        return s_realloc(p, n);
    }
    static inline SDL_malloc_func s_malloc = nullptr;
    static inline SDL_calloc_func s_calloc = nullptr;
    static inline SDL_realloc_func s_realloc = nullptr;
    static inline SDL_free_func s_free = nullptr;
    static inline size_t s_largest = 0;
};

std::vector<uint8_t> small_wav() {
    std::vector<int16_t> samples;
    for (int i = 0; i < 400; ++i) samples.push_back(int16_t(i * 50));
    WavSpec spec;
    spec.list_before_data = true;
    return make_wav(spec, s16_bytes(samples));
}

// Half a second of stereo noise: several pages after the three header packets.
std::vector<uint8_t> small_ogg() { return encode_ogg(noise(22050, 2), 2, 44100, 0.3f); }

void set_le32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = uint8_t(v >> (8 * i));
}

size_t find_tag(const std::vector<uint8_t>& bytes, const char* tag) {
    for (size_t i = 0; i + 4 <= bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], tag, 4) == 0) return i;
    }
    return std::string::npos;
}

}  // namespace

TEST_F(SoundTest, MissingEmptyAndNonFilePathsGiveMinusOne) {
    const std::string dir = make_temp_dir("sound-bad");
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(snd_load((dir + "/nothing.wav").c_str(), 3, -1), -1);
    EXPECT_EQ(snd_load(dir.c_str(), 3, -1), -1);  // a directory
    EXPECT_EQ(snd_load("", 3, -1), -1);
    EXPECT_EQ(snd_load(nullptr, 3, -1), -1);
    ASSERT_TRUE(write_file(dir + "/empty.wav", {}));
    EXPECT_EQ(snd_load((dir + "/empty.wav").c_str(), 3, -1), -1);
    ASSERT_TRUE(write_file(dir + "/empty.ogg", {}));
    EXPECT_EQ(snd_load((dir + "/empty.ogg").c_str(), 3, -1), -1);
    EXPECT_EQ(kit_test_sound_load_memory(nullptr, 0, 3), -1);
    remove_tree(dir);
}

TEST_F(SoundTest, AFileLargerThanTheCapIsRefusedBeforeItIsRead) {
    const std::string dir = make_temp_dir("sound-huge");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/huge.wav";
    std::vector<uint8_t> head = small_wav();
    ASSERT_TRUE(write_file(path, head));
    // 300 MB, sparse: nothing is really written, and the loader must not read it.
    ASSERT_EQ(truncate(path.c_str(), off_t(300) << 20), 0);
    EXPECT_EQ(snd_load(path.c_str(), 3, -1), -1);
    remove_tree(dir);
}

TEST_F(SoundTest, NeitherWavNorOggGivesMinusOne) {
    EXPECT_EQ(load({'h', 'e', 'l', 'l', 'o'}), -1);
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
    EXPECT_EQ(load(png), -1);
    std::vector<uint8_t> riff_avi = small_wav();
    std::memcpy(&riff_avi[8], "AVI ", 4);
    EXPECT_EQ(load(riff_avi), -1);
    EXPECT_EQ(load({'R', 'I', 'F', 'F'}), -1);
    EXPECT_EQ(load({'O', 'g', 'g', 'S'}), -1);
    std::vector<uint8_t> noise(5000);
    uint32_t state = 7;
    for (uint8_t& b : noise) b = uint8_t((state = state * 1103515245u + 12345u) >> 16);
    EXPECT_EQ(load(noise), -1);
    std::memcpy(noise.data(), "OggS", 4);
    EXPECT_EQ(load(noise), -1);
    std::memcpy(noise.data(), "RIFF", 4);
    std::memcpy(noise.data() + 8, "WAVE", 4);
    EXPECT_EQ(load(noise), -1);
}

TEST_F(SoundTest, EveryTruncationOfAWavIsHandled) {
    const std::vector<uint8_t> wav = small_wav();
    const size_t data_at = find_tag(wav, "data") + 8;
    for (size_t n = 0; n < wav.size(); ++n) {
        const std::vector<uint8_t> cut(wav.begin(), wav.begin() + long(n));
        const int h = load(cut);
        if (n < data_at + 2) {
            // Cut inside the headers, or before one whole sample: nothing to play.
            EXPECT_EQ(h, -1) << "cut at " << n;
        } else {
            // Cut inside the samples: the whole samples that are there are played.
            ASSERT_GT(h, 0) << "cut at " << n;
            EXPECT_EQ(kit_test_sound_frames(h), int(n - data_at) / 2) << "cut at " << n;
            snd_delete(h, 0);
        }
    }
}

TEST_F(SoundTest, EveryTruncationOfAnOggIsHandled) {
    const std::vector<uint8_t> ogg = small_ogg();
    ASSERT_FALSE(ogg.empty());
    int loaded = 0;
    for (size_t n = 0; n < ogg.size(); n += (n < 4500 ? 1 : 37)) {
        const std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + long(n));
        const int h = load(cut);
        if (h > 0) {
            ++loaded;
            EXPECT_LE(kit_test_sound_frames(h), 22050);
            snd_delete(h, 0);
        }
    }
    // Cut inside the three header packets nothing loads; cut later, the audio up to the
    // last whole page does.
    EXPECT_EQ(load(std::vector<uint8_t>(ogg.begin(), ogg.begin() + 200)), -1);
    EXPECT_GT(loaded, 0);
}

TEST_F(SoundTest, CorruptedWavAndOggNeverCrash) {
    const std::vector<uint8_t> files[] = {small_wav(), small_ogg()};
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (const std::vector<uint8_t>& original : files) {
        for (int round = 0; round < 300; ++round) {
            std::vector<uint8_t> bad = original;
            const int flips = 1 + int(next() % 8);
            for (int i = 0; i < flips; ++i) bad[next() % bad.size()] ^= uint8_t(1 + next() % 255);
            const int h = load(bad);
            if (h > 0) {
                ASSERT_GT(kit_test_sound_frames(h), 0);
                snd_play(h, SND_PLAY_LOOP, 1);
                snd_set_loop_start_ms(int(next() % 1000), h);
                mix(2048);
                snd_delete(h, 0);
            }
        }
    }
}

TEST_F(SoundTest, WavChunkSizesPastTheEndNeverReachAnAllocation) {
    const std::vector<uint8_t> wav = small_wav();
    const size_t fmt = find_tag(wav, "fmt ");
    const size_t list = find_tag(wav, "LIST");
    const size_t data = find_tag(wav, "data");
    for (size_t chunk : {size_t(0), fmt, list, data}) {
        for (uint32_t declared : {0x7FFFFFF0u, 0xFFFFFFF0u, 0xFFFFFFFFu, uint32_t(wav.size() * 3)}) {
            std::vector<uint8_t> bad = wav;
            set_le32(bad, chunk + 4, declared);
            SdlAllocationWatch watch;
            const int h = load(bad);
            // Whatever the outcome, nothing near the declared size was ever allocated.
            EXPECT_LT(SdlAllocationWatch::largest(), size_t(1) << 20) << "chunk at " << chunk;
            EXPECT_LT(kit_test_sound_last_decode_allocation(), size_t(1) << 20);
            if (h > 0) snd_delete(h, 0);
        }
    }
}

TEST_F(SoundTest, WavFormatsOutsideTheLimitsAreRefused) {
    std::vector<uint8_t> samples(2000, 0x40);
    // A rate of 1 Hz: one second of samples would become hours at 44100 Hz.
    {
        WavSpec spec;
        spec.rate = 1;
        EXPECT_EQ(load(make_wav(spec, samples)), -1);
        EXPECT_LT(kit_test_sound_last_decode_allocation(), size_t(4096));
    }
    // Nine channels, and none.
    for (uint16_t channels : {uint16_t(9), uint16_t(0)}) {
        WavSpec spec;
        spec.channels = channels;
        spec.bits = 8;
        EXPECT_EQ(load(make_wav(spec, std::vector<uint8_t>(9 * 100, 0x80))), -1) << channels;
    }
    // Just over ten minutes of 8-bit mono at 1000 Hz; ten minutes exactly is taken.
    {
        WavSpec spec;
        spec.rate = 1000;
        spec.bits = 8;
        EXPECT_EQ(load(make_wav(spec, std::vector<uint8_t>(600 * 1000 + 1, 0x80))), -1);
        EXPECT_LT(kit_test_sound_last_decode_allocation(), size_t(700000));
        const int h = load(make_wav(spec, std::vector<uint8_t>(600 * 1000, 0x80)));
        EXPECT_GT(h, 0);
        // SDL's resampler gives a few hundred frames less than the exact ratio.
        EXPECT_NEAR(kit_test_sound_frames(h), 600 * 44100, 600 * 44100 / 1000);
    }
}

TEST_F(SoundTest, OggDeclaringAnAbsurdLengthIsRefusedBeforeAllocating) {
    std::vector<uint8_t> ogg = small_ogg();
    ASSERT_FALSE(ogg.empty());
    // The length vorbisfile reports comes from the granule position of the last page.
    size_t last = 0;
    for (size_t i = 0; i + 4 <= ogg.size(); ++i) {
        if (std::memcmp(&ogg[i], "OggS", 4) == 0) last = i;
    }
    ASSERT_GT(last, 0u);
    for (uint64_t granule : {uint64_t(44100) * 601, uint64_t(1) << 40, uint64_t(1) << 62}) {
        std::vector<uint8_t> bad = ogg;
        for (int i = 0; i < 8; ++i) bad[last + 6 + size_t(i)] = uint8_t(granule >> (8 * i));
        // A valid checksum, so that the page is believed.
        ogg_page page;
        page.header = &bad[last];
        page.header_len = 27 + bad[last + 26];
        page.body = &bad[last + size_t(page.header_len)];
        page.body_len = long(bad.size() - last) - page.header_len;
        ogg_page_checksum_set(&page);
        EXPECT_EQ(load(bad), -1) << granule;
        EXPECT_EQ(kit_test_sound_last_decode_allocation(), 0u) << granule;
    }
}

TEST_F(SoundTest, OggWithNineChannelsIsRefused) {
    const std::vector<uint8_t> ogg = encode_ogg(sine(5000, 9, 44100, 200.0), 9, 44100);
    if (ogg.empty()) GTEST_SKIP() << "libvorbisenc does not make nine channels";
    EXPECT_EQ(load(ogg), -1);
    EXPECT_EQ(kit_test_sound_last_decode_allocation(), 0u);
}
