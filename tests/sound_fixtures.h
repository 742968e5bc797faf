// Small sound fixtures made in the tests themselves: WAV files written byte by byte, Ogg
// Vorbis files encoded with libvorbisenc, and a test base that starts and stops the
// sound layer around each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"

namespace sound_fixtures {

inline void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}

inline void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

inline void put_tag(std::vector<uint8_t>& v, const char* tag) { v.insert(v.end(), tag, tag + 4); }

struct WavSpec {
    uint16_t tag = 1;  // 1 PCM, 3 IEEE float
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    bool extensible = false;        // WAVE_FORMAT_EXTENSIBLE with the tag as sub-format
    bool list_before_data = false;  // a LIST/INFO chunk between fmt and data
    bool declare_data_size = false;  // write declared_data_size instead of the real size
    uint32_t declared_data_size = 0;
};

// A whole WAV file around the given sample bytes.
inline std::vector<uint8_t> make_wav(const WavSpec& spec, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> fmt;
    const uint16_t block_align = uint16_t(spec.channels * spec.bits / 8);
    put16(fmt, spec.extensible ? 0xFFFE : spec.tag);
    put16(fmt, spec.channels);
    put32(fmt, spec.rate);
    put32(fmt, spec.rate * block_align);
    put16(fmt, block_align);
    put16(fmt, spec.bits);
    if (spec.extensible) {
        put16(fmt, 22);
        put16(fmt, spec.bits);
        put32(fmt, spec.channels == 2 ? 3 : 4);  // front left + right, or front centre
        put16(fmt, spec.tag);                    // the sub-format GUID
        const uint8_t guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), guid_tail, guid_tail + 14);
    }
    std::vector<uint8_t> body;
    put_tag(body, "WAVE");
    put_tag(body, "fmt ");
    put32(body, uint32_t(fmt.size()));
    body.insert(body.end(), fmt.begin(), fmt.end());
    if (spec.list_before_data) {
        std::vector<uint8_t> list;
        put_tag(list, "INFO");
        put_tag(list, "ISFT");
        const char software[] = "glimmerfray tests";  // 18 bytes with the zero: even
        put32(list, sizeof software);
        list.insert(list.end(), software, software + sizeof software);
        put_tag(body, "LIST");
        put32(body, uint32_t(list.size()));
        body.insert(body.end(), list.begin(), list.end());
    }
    put_tag(body, "data");
    put32(body, spec.declare_data_size ? spec.declared_data_size : uint32_t(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    if (data.size() & 1) body.push_back(0);
    std::vector<uint8_t> file;
    put_tag(file, "RIFF");
    put32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

inline std::vector<uint8_t> s16_bytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> bytes;
    for (int16_t s : samples) put16(bytes, uint16_t(s));
    return bytes;
}

// 16-bit stereo at 44100 Hz: the mixer's own format, so it is loaded without change.
inline std::vector<uint8_t> mixer_format_wav(const std::vector<int16_t>& interleaved) {
    WavSpec spec;
    spec.channels = 2;
    return make_wav(spec, s16_bytes(interleaved));
}

// Frame i holds i + 1 on both channels: a sample value names its frame.
inline std::vector<uint8_t> ramp_wav(int frames) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(int16_t(i + 1));
        samples.push_back(int16_t(i + 1));
    }
    return mixer_format_wav(samples);
}

inline std::vector<uint8_t> constant_wav(int frames, int16_t value) {
    return mixer_format_wav(std::vector<int16_t>(size_t(frames) * 2, value));
}

// Encodes interleaved float samples (-1..1) as an Ogg Vorbis file.
inline std::vector<uint8_t> encode_ogg(const std::vector<float>& interleaved, int channels,
                                       int rate, float quality = 0.1f) {
    std::vector<uint8_t> out;
    auto write_page = [&out](const ogg_page& page) {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 12345);
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) write_page(page);
    const size_t frames = interleaved.size() / size_t(channels);
    size_t done = 0;
    bool finished = false;
    while (!finished) {
        const size_t n = std::min<size_t>(1024, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (size_t i = 0; i < n; ++i) {
                for (int c = 0; c < channels; ++c) {
                    buffer[c][i] = interleaved[(done + i) * size_t(channels) + size_t(c)];
                }
            }
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0);
            finished = true;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) write_page(page);
            }
        }
    }
    while (ogg_stream_flush(&os, &page)) write_page(page);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// A sine of the given frequency, the same on every channel.
inline std::vector<float> sine(int frames, int channels, int rate, double hz, double level = 0.5) {
    std::vector<float> samples;
    samples.reserve(size_t(frames) * size_t(channels));
    for (int i = 0; i < frames; ++i) {
        const float v = float(level * std::sin(2.0 * M_PI * hz * i / rate));
        for (int c = 0; c < channels; ++c) samples.push_back(v);
    }
    return samples;
}

// White noise (the same every time): it fills many Ogg pages, as music does.
inline std::vector<float> noise(int frames, int channels, double level = 0.4, uint32_t seed = 1) {
    std::vector<float> samples(size_t(frames) * size_t(channels));
    uint32_t state = seed;
    for (float& v : samples) {
        state = state * 1664525u + 1013904223u;
        v = float(int32_t(state) / 2147483648.0 * level);
    }
    return samples;
}

inline bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

// A fresh directory under the test output directory (removed with remove_tree).
inline std::string make_temp_dir(const char* stem) {
    std::string pattern = std::string(GF_TEST_OUTPUT_DIR) + "/" + stem + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return made ? std::string(made) : std::string();
}

inline void remove_tree(const std::string& dir) {
    if (dir.empty()) return;
    const std::string command = "rm -rf '" + dir + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());
}

// Mixes `frames` frames and returns them (interleaved stereo).
inline std::vector<int16_t> mix(int frames) {
    std::vector<int16_t> out(size_t(frames) * 2, int16_t(0x5555));
    EXPECT_EQ(kit_test_mix(out.data(), frames), frames);
    return out;
}

inline bool all_silent(const std::vector<int16_t>& samples) {
    for (int16_t s : samples) {
        if (s != 0) return false;
    }
    return true;
}

}  // namespace sound_fixtures

// Starts the sound layer before each test and shuts it down after (SDL's dummy audio
// driver under CTest; without any device the layer runs silently and the tests hold).
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override { snd_startup(); }
    void TearDown() override { snd_shutdown(); }
};
