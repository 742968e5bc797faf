// The sound loader: WAV through SDL's own SDL_LoadWAV_RW, Ogg Vorbis through vorbisfile
// with our own read, seek, tell and close callbacks, and every result converted once to
// the mixer's format with SDL_AudioStream. We parse no WAV and resample nothing ourselves.
#include "platform/sound_decode.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "platform/internal.h"

namespace snd {
namespace {

size_t s_last_allocation = 0;

uint32_t read_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void write_le32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

bool starts_with(const std::vector<uint8_t>& bytes, size_t at, const char* tag) {
    return bytes.size() >= at + 4 && std::memcmp(bytes.data() + at, tag, 4) == 0;
}

// ---- conversion ------------------------------------------------------------------------

// Frames fed to SDL_AudioStream per call. SDL 2.26's stream loses data when one put that
// needs resampling is longer than its resampler padding (at least 512 frames); puts this
// short always go through its staging buffer, which converts correctly.
constexpr int PUT_FRAMES = 256;

// Converts (format, channels, rate) to S16 stereo at dst_rate, fed in pieces.
class Converter {
   public:
    Converter() = default;
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (stream_) SDL_FreeAudioStream(stream_);
    }

    // Allocates the output for at most max_src_frames source frames: the converted length
    // is checked against the cap before it is allocated.
    bool begin(SDL_AudioFormat format, int channels, int rate, int dst_rate,
               uint64_t max_src_frames) {
        frame_bytes_ = int(SDL_AUDIO_BITSIZE(format) / 8) * channels;
        if (frame_bytes_ <= 0 || max_src_frames == 0) return false;
        const uint64_t estimate = max_src_frames * uint64_t(dst_rate) / uint64_t(rate);
        if (estimate > uint64_t(MAX_SECONDS) * uint64_t(dst_rate)) return false;
        // Resampling may give a few frames more than the exact ratio; past the margin
        // they are cut.
        capacity_ = estimate + 64;
        pcm_.reset(new (std::nothrow) int16_t[capacity_ * MIX_CHANNELS]);
        if (!pcm_) return false;
        s_last_allocation += capacity_ * MIX_CHANNELS * sizeof(int16_t);
        stream_ = SDL_NewAudioStream(format, uint8_t(channels), rate, AUDIO_S16SYS, MIX_CHANNELS,
                                     dst_rate);
        rate_ = rate;
        return stream_ != nullptr;
    }

    bool put(const uint8_t* src, uint64_t frames) {
        for (uint64_t at = 0; at < frames; at += PUT_FRAMES) {
            const int n = int(std::min<uint64_t>(PUT_FRAMES, frames - at));
            if (SDL_AudioStreamPut(stream_, src + at * uint64_t(frame_bytes_), n * frame_bytes_) !=
                0) {
                return false;
            }
            drain();
        }
        src_frames_ += frames;
        return true;
    }

    bool finish(DecodedSound* out) {
        if (SDL_AudioStreamFlush(stream_) != 0) return false;
        drain();
        if (written_ == 0 || src_frames_ == 0) return false;
        out->pcm = std::move(pcm_);
        out->frames = uint32_t(written_);
        out->src_rate = rate_;
        out->src_frames = src_frames_;
        return true;
    }

   private:
    void drain() {
        while (written_ < capacity_) {
            const int got = SDL_AudioStreamGet(stream_, pcm_.get() + written_ * MIX_CHANNELS,
                                               int((capacity_ - written_) * MIX_CHANNELS * 2));
            if (got <= 0) break;
            written_ += uint64_t(got) / (MIX_CHANNELS * 2);
        }
    }

    SDL_AudioStream* stream_ = nullptr;
    std::unique_ptr<int16_t[]> pcm_;
    uint64_t capacity_ = 0;
    uint64_t written_ = 0;
    uint64_t src_frames_ = 0;
    int frame_bytes_ = 0;
    int rate_ = 0;
};

bool convert(const uint8_t* src, uint64_t src_frames, SDL_AudioFormat format, int channels,
             int rate, int dst_rate, DecodedSound* out) {
    Converter converter;
    return converter.begin(format, channels, rate, dst_rate, src_frames) &&
           converter.put(src, src_frames) && converter.finish(out);
}

// ---- WAV -------------------------------------------------------------------------------

// SDL_LoadWAV_RW allocates what a chunk declares before it reads it (a data chunk that
// claims 4 GB gets a 4 GB buffer). Cut every declared size that runs past the end of the
// file to what the file holds, so SDL never allocates more than the file's own size.
// Files with placeholder sizes (written by streaming tools) then load what they hold.
void cut_chunk_sizes(std::vector<uint8_t>& bytes) {
    const size_t size = bytes.size();
    if (size < 12) return;
    if (read_le32(&bytes[4]) > size - 8) write_le32(&bytes[4], uint32_t(size - 8));
    size_t at = 12;
    while (at + 8 <= size) {
        const size_t available = size - at - 8;
        size_t length = read_le32(&bytes[at + 4]);
        if (length > available) {
            length = available;
            write_le32(&bytes[at + 4], uint32_t(length));
        }
        at += 8 + length + (length & 1);
    }
}

bool decode_wav(std::vector<uint8_t>& bytes, int dst_rate, DecodedSound* out) {
    cut_chunk_sizes(bytes);
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return false;
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) return false;  // closes rw
    s_last_allocation += length;
    bool ok = false;
    const int frame_bytes = int(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
    if (spec.freq >= MIN_RATE && spec.freq <= MAX_RATE && spec.channels >= 1 &&
        spec.channels <= MAX_SOURCE_CHANNELS && frame_bytes > 0) {
        const uint64_t frames = length / uint32_t(frame_bytes);
        if (frames > 0 && frames <= uint64_t(spec.freq) * MAX_SECONDS) {
            ok = convert(buffer, frames, spec.format, spec.channels, spec.freq, dst_rate, out);
        }
    }
    SDL_FreeWAV(buffer);
    return ok;
}

// ---- Ogg Vorbis ------------------------------------------------------------------------

// The data source of vorbisfile: the file's bytes in memory. Made by the opener, freed by
// the close callback (vorbisfile calls it from ov_clear; after a failed open we call it).
struct MemorySource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

size_t source_read(void* ptr, size_t size, size_t count, void* datasource) {
    auto* source = static_cast<MemorySource*>(datasource);
    if (size == 0 || count == 0) return 0;
    const size_t available = source->size - source->position;
    const size_t items = std::min(count, available / size);
    std::memcpy(ptr, source->data + source->position, items * size);
    source->position += items * size;
    return items;
}

int source_seek(void* datasource, ogg_int64_t offset, int whence) {
    auto* source = static_cast<MemorySource*>(datasource);
    ogg_int64_t base = 0;
    switch (whence) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = ogg_int64_t(source->position);
            break;
        case SEEK_END:
            base = ogg_int64_t(source->size);
            break;
        default:
            return -1;
    }
    if (offset < -base || offset > ogg_int64_t(source->size) - base) return -1;
    source->position = size_t(base + offset);
    return 0;
}

long source_tell(void* datasource) {
    return long(static_cast<MemorySource*>(datasource)->position);
}

int source_close(void* datasource) {
    delete static_cast<MemorySource*>(datasource);
    return 0;
}

constexpr ov_callbacks SOURCE_CALLBACKS = {source_read, source_seek, source_close, source_tell};

// The decoding of one stream into a buffer of 16-bit samples, on the calling thread or
// on a thread of its own while the caller converts what is already there.
struct DecodeJob {
    OggVorbis_File* vf = nullptr;
    char* bytes = nullptr;
    size_t capacity = 0;  // bytes: the declared length, never written past
    std::mutex mutex;
    std::condition_variable progress;
    size_t produced = 0;  // bytes decoded so far (under mutex)
    int status = 0;       // 0 running, 1 ended, -1 failed (under mutex)
    std::atomic<bool> abort{false};

    void publish(size_t got, int new_status) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            produced = got;
            status = new_status;
        }
        progress.notify_one();
    }

    void run() {
        constexpr int BIG_ENDIAN_SAMPLES = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
        size_t got = 0;
        int holes = 0;
        int result_status = 1;
        while (got < capacity && !abort.load(std::memory_order_relaxed)) {
            // ov_read gives at most one packet's worth (4096 bytes or so) a call: loop.
            const int want = int(std::min<size_t>(capacity - got, 1 << 16));
            int section = 0;
            const long result = ov_read(vf, bytes + got, want, BIG_ENDIAN_SAMPLES, 2, 1, &section);
            if (result == OV_HOLE) {
                // A gap in the data (a lost or corrupt page): not fatal, go on after it.
                if (++holes > 100000) {
                    result_status = -1;
                    break;
                }
                continue;
            }
            if (result < 0) {  // OV_EBADLINK, OV_EINVAL: the stream is unusable
                result_status = -1;
                break;
            }
            if (result == 0) break;  // the end
            got += size_t(result);
            publish(got, 0);
        }
        publish(got, result_status);
    }
};

// Tunes long enough to be worth a second thread: decoding and resampling then overlap.
constexpr ogg_int64_t PIPELINE_MIN_FRAMES = 44100;

// Decodes an opened stream whole into 16-bit samples and converts them.
bool decode_vorbis(OggVorbis_File& vf, int dst_rate, DecodedSound* out) {
    const vorbis_info* info = ov_info(&vf, -1);
    if (!info) return false;
    const int channels = info->channels;
    const long rate = info->rate;
    if (channels < 1 || channels > MAX_SOURCE_CHANNELS || rate < MIN_RATE || rate > MAX_RATE) {
        return false;
    }
    // Chained streams are taken only when every link has the same format.
    const long links = ov_streams(&vf);
    for (long i = 0; i < links; ++i) {
        const vorbis_info* link = ov_info(&vf, int(i));
        if (!link || link->channels != channels || link->rate != rate) return false;
    }
    // The declared length (from the last page's granule position), checked before the
    // buffer for it is allocated. Decoding never writes past it.
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    if (total <= 0 || total > ogg_int64_t(rate) * MAX_SECONDS) return false;
    const uint64_t samples = uint64_t(total) * uint64_t(channels);
    if (samples * sizeof(int16_t) > MAX_DECODED_BYTES) return false;
    std::unique_ptr<int16_t[]> pcm(new (std::nothrow) int16_t[samples]);
    if (!pcm) return false;
    s_last_allocation += samples * sizeof(int16_t);

    DecodeJob job;
    job.vf = &vf;
    job.bytes = reinterpret_cast<char*>(pcm.get());
    job.capacity = samples * sizeof(int16_t);
    const size_t frame_bytes = sizeof(int16_t) * size_t(channels);

    if (channels == MIX_CHANNELS && rate == dst_rate) {
        // Already the mixer's format: decoded straight into the sound's own buffer.
        job.run();
        const uint64_t frames = job.produced / frame_bytes;
        if (job.status < 0 || frames == 0) return false;
        out->pcm = std::move(pcm);
        out->frames = uint32_t(frames);
        out->src_rate = int(rate);
        out->src_frames = frames;
        return true;
    }

    Converter converter;
    if (!converter.begin(AUDIO_S16SYS, channels, int(rate), dst_rate, uint64_t(total))) {
        return false;
    }
    const uint8_t* samples_bytes = reinterpret_cast<const uint8_t*>(pcm.get());
    std::thread worker;
    if (total >= PIPELINE_MIN_FRAMES) {
        try {
            worker = std::thread([&job] { job.run(); });
        } catch (...) {
            // No thread to be had: decode first, then convert, on this one.
        }
    }
    if (!worker.joinable()) job.run();
    // Converts what the decoder has published, as it comes.
    uint64_t fed = 0;
    bool ok = true;
    for (;;) {
        size_t produced;
        int status;
        {
            std::unique_lock<std::mutex> lock(job.mutex);
            job.progress.wait(lock, [&] {
                return job.status != 0 || job.produced / frame_bytes >= fed + PUT_FRAMES * 16;
            });
            produced = job.produced;
            status = job.status;
        }
        const uint64_t available = produced / frame_bytes;
        if (ok && available > fed) {
            ok = converter.put(samples_bytes + fed * frame_bytes, available - fed);
            fed = available;
        }
        if (!ok) job.abort = true;
        if (status != 0 || !ok) {
            if (status < 0) ok = false;
            if (status != 0 || !worker.joinable()) break;
        }
    }
    if (worker.joinable()) worker.join();
    return ok && fed > 0 && converter.finish(out);
}

bool decode_ogg(const std::vector<uint8_t>& bytes, int dst_rate, DecodedSound* out) {
    auto* source = new (std::nothrow) MemorySource{bytes.data(), bytes.size(), 0};
    if (!source) return false;
    OggVorbis_File vf;
    if (ov_open_callbacks(source, &vf, nullptr, 0, SOURCE_CALLBACKS) != 0) {
        source_close(source);  // a failed open does not call the close callback
        return false;
    }
    const bool ok = decode_vorbis(vf, dst_rate, out);
    ov_clear(&vf);  // calls source_close
    return ok;
}

}  // namespace

bool read_sound_file(const char* utf8_path, std::vector<uint8_t>* bytes) {
    return plat_read_regular_file(utf8_path, MAX_FILE_BYTES, bytes) && !bytes->empty();
}

bool decode_sound(std::vector<uint8_t>& bytes, int dst_rate, DecodedSound* out) {
    s_last_allocation = 0;
    if (bytes.empty() || bytes.size() > MAX_FILE_BYTES) return false;
    if (dst_rate < MIN_RATE || dst_rate > MAX_RATE) return false;
    if (starts_with(bytes, 0, "RIFF") && starts_with(bytes, 8, "WAVE")) {
        return decode_wav(bytes, dst_rate, out);
    }
    if (starts_with(bytes, 0, "OggS")) return decode_ogg(bytes, dst_rate, out);
    return false;
}

size_t last_decode_allocation() {
    return s_last_allocation;
}

}  // namespace snd
