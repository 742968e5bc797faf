// The sound loader of the platform layer: a whole WAV or Ogg Vorbis file decoded into
// memory and converted once to the mixer's format (signed 16-bit stereo at the mixer's
// rate), so that the mixer only adds. Shared by platform/sound.cpp and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace snd {

// The format every sound is converted to, and that the audio device is opened with.
constexpr int MIX_RATE = 44100;
constexpr int MIX_CHANNELS = 2;

// Limits checked before anything is allocated for what a file declares.
constexpr size_t MAX_FILE_BYTES = size_t{256} << 20;     // a sound file larger is refused
constexpr size_t MAX_DECODED_BYTES = size_t{256} << 20;  // decoded samples, before conversion
constexpr int64_t MAX_SECONDS = 600;                     // 10 minutes of audio
constexpr int MIN_RATE = 1000;
constexpr int MAX_RATE = 384000;
constexpr int MAX_SOURCE_CHANNELS = 8;

struct DecodedSound {
    std::unique_ptr<int16_t[]> pcm;  // interleaved stereo at the mixer's rate
    uint32_t frames = 0;             // frames in pcm, at least 1
    int src_rate = 0;                // the file's own sampling rate
    uint64_t src_frames = 0;         // frames decoded at the file's own rate
};

// Reads a whole regular file (UTF-8 path). False when it is missing, not a regular file,
// empty or larger than MAX_FILE_BYTES (checked before allocating).
bool read_sound_file(const char* utf8_path, std::vector<uint8_t>* bytes);

// Decodes a WAV ("RIFF....WAVE") or Ogg Vorbis ("OggS") file held in memory and converts
// it to dst_rate stereo S16. The bytes may be changed (declared chunk sizes that run past
// the end of the file are cut to what the file holds). False for anything it cannot load.
bool decode_sound(std::vector<uint8_t>& bytes, int dst_rate, DecodedSound* out);

// Bytes allocated for decoded samples by the last decode_sound (0 when it refused a file
// before allocating); a test hook.
size_t last_decode_allocation();

}  // namespace snd
