// The sound layer of the kit: sound handles, their voices, the audio device and the
// mixer that runs in SDL's audio callback.
//
// Every sound is decoded whole at load and converted once to the mixer's format (S16
// stereo at snd::MIX_RATE, the format the device is opened with; SDL adapts the device
// itself when the hardware differs), so mixing is a saturating sum of samples. The
// voices live in one fixed pool shared with the callback; the main thread changes them
// only while it holds the device lock, for a few steps at a time, and the callback
// allocates nothing and takes no lock of its own (SDL holds the device lock around it).
// Without an audio device the layer works the same, silently: sounds load, play and
// stop, and only kit_test_mix moves the voices on.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "platform/sound_decode.h"
#include "platform/window.h"

namespace {

constexpr int SLOT_BITS = 12;
constexpr int SLOT_COUNT = 1 << SLOT_BITS;  // slot 0 is never used
constexpr uint32_t MAX_GENERATION = (uint32_t(1) << (31 - SLOT_BITS)) - 1;
constexpr int VOICE_POOL = 64;
constexpr int MAX_VOICES_PER_SOUND = 16;
constexpr int MIX_CHUNK = 512;  // frames summed at a time on the callback's stack

struct Sound {
    bool used = false;
    uint32_t generation = 0;
    std::unique_ptr<int16_t[]> pcm;  // stereo S16 at the mixer's rate; never changes
    uint32_t frames = 0;
    int src_rate = 0;
    uint64_t src_frames = 0;
    int voices = 1;
    uint32_t loop_frame = 0;
};

struct Voice {
    const int16_t* data = nullptr;
    uint32_t frames = 0;
    uint32_t loop_frame = 0;
    uint32_t position = 0;
    int slot = 0;
    bool active = false;
    bool looping = false;
    uint64_t serial = 0;  // order of starting: the smallest is the oldest
};

Sound s_sounds[SLOT_COUNT];
Voice s_voices[VOICE_POOL];  // shared with the audio callback
uint64_t s_serial = 0;
int s_next_slot = 1;

bool s_started = false;
bool s_audio_subsystem = false;
SDL_AudioDeviceID s_device = 0;
bool s_test_hold = false;

// The tests' record of what was played and stopped (main thread only).
bool s_log_on = false;
std::vector<KitTestSoundEvent> s_log;

void log_sound(int action, int handle, int mode) {
    if (s_log_on) s_log.push_back({action, handle, mode});
}

// The device lock, held for short changes of the voice pool.
class DeviceLock {
   public:
    DeviceLock() {
        if (s_device) SDL_LockAudioDevice(s_device);
    }
    ~DeviceLock() {
        if (s_device) SDL_UnlockAudioDevice(s_device);
    }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;
};

// ---- the mixer -------------------------------------------------------------------------

void mix_voice(Voice& voice, int32_t* sum, int frames) {
    int done = 0;
    while (done < frames) {
        const uint32_t left = voice.frames - voice.position;
        const int take = int(std::min<uint32_t>(uint32_t(frames - done), left));
        const int16_t* src = voice.data + size_t(voice.position) * snd::MIX_CHANNELS;
        int32_t* dst = sum + size_t(done) * snd::MIX_CHANNELS;
        for (int i = 0; i < take * snd::MIX_CHANNELS; ++i) dst[i] += src[i];
        done += take;
        voice.position += uint32_t(take);
        if (voice.position >= voice.frames) {
            if (!voice.looping) {
                voice.active = false;
                return;
            }
            voice.position = voice.loop_frame < voice.frames ? voice.loop_frame : 0;
        }
    }
}

// The whole mixer: out gets frames stereo frames, the saturated sum of every voice.
void mix_frames(int16_t* out, int frames) {
    int32_t sum[MIX_CHUNK * snd::MIX_CHANNELS];
    while (frames > 0) {
        const int n = std::min(frames, MIX_CHUNK);
        std::memset(sum, 0, sizeof(int32_t) * size_t(n) * snd::MIX_CHANNELS);
        for (Voice& voice : s_voices) {
            if (voice.active) mix_voice(voice, sum, n);
        }
        for (int i = 0; i < n * snd::MIX_CHANNELS; ++i) {
            out[i] = int16_t(std::clamp<int32_t>(sum[i], -32768, 32767));
        }
        out += size_t(n) * snd::MIX_CHANNELS;
        frames -= n;
    }
}

void audio_callback(void*, Uint8* stream, int length) {
    mix_frames(reinterpret_cast<int16_t*>(stream),
               length / int(sizeof(int16_t) * snd::MIX_CHANNELS));
}

// ---- handles ---------------------------------------------------------------------------

int make_handle(int slot) {
    return int(s_sounds[slot].generation << SLOT_BITS) | slot;
}

// The slot a live handle names, or 0 for -1, 0, a freed handle or any other value.
int slot_of(int handle) {
    if (handle <= 0) return 0;
    const int slot = handle & (SLOT_COUNT - 1);
    const uint32_t generation = uint32_t(handle) >> SLOT_BITS;
    if (slot == 0 || !s_sounds[slot].used || s_sounds[slot].generation != generation) return 0;
    return slot;
}

int free_slot() {
    for (int i = 0; i < SLOT_COUNT - 1; ++i) {
        const int slot = 1 + (s_next_slot - 1 + i) % (SLOT_COUNT - 1);
        if (!s_sounds[slot].used) {
            s_next_slot = 1 + slot % (SLOT_COUNT - 1);
            return slot;
        }
    }
    return 0;
}

// Frees a slot's samples; its handle names nothing from now on. Voices must be off.
void release_slot(int slot) {
    Sound& sound = s_sounds[slot];
    sound.used = false;
    sound.pcm.reset();
    sound.frames = 0;
    sound.generation = sound.generation >= MAX_GENERATION ? 1 : sound.generation + 1;
}

// Stops every voice of a slot (device lock held).
void silence_slot(int slot) {
    for (Voice& voice : s_voices) {
        if (voice.slot == slot) voice.active = false;
    }
}

// The loop start in the converted buffer: rate x ms / 1000 samples of the file's own rate
// (rounded down), carried over to the mixer's rate by the converted-to-source length
// ratio. A loop start at or past the end repeats the whole sound.
uint32_t loop_frame_for(const Sound& sound, int ms) {
    const uint64_t source_frame = uint64_t(sound.src_rate) * uint64_t(ms) / 1000;
    if (source_frame >= sound.src_frames) return 0;
    const uint64_t frame = source_frame * sound.frames / sound.src_frames;
    return frame < sound.frames ? uint32_t(frame) : 0;
}

// ---- paths -----------------------------------------------------------------------------

// CP932 (the game's paths) to UTF-8 (the file system), by the text layer's conversion.
std::string path_to_utf8(const char* cp932) {
    // Each CP932 byte becomes at most three UTF-8 bytes.
    std::string utf8(std::strlen(cp932) * 3 + 4, '\0');
    utf8.resize(size_t(plat_cp932_to_utf8(cp932, utf8.data(), int(utf8.size()))));
    return utf8;
}

int add_sound(snd::DecodedSound& decoded, int voices) {
    const int slot = free_slot();
    if (slot == 0) return -1;
    Sound& sound = s_sounds[slot];
    sound.used = true;
    if (sound.generation == 0) sound.generation = 1;
    sound.pcm = std::move(decoded.pcm);
    sound.frames = decoded.frames;
    sound.src_rate = decoded.src_rate;
    sound.src_frames = decoded.src_frames;
    sound.voices = std::clamp(voices, 1, MAX_VOICES_PER_SOUND);
    sound.loop_frame = 0;
    return make_handle(slot);
}

int load_from_bytes(std::vector<uint8_t>& bytes, int voices) {
    snd::DecodedSound decoded;
    if (!snd::decode_sound(bytes, snd::MIX_RATE, &decoded)) return -1;
    return add_sound(decoded, voices);
}

}  // namespace

// ---- start-up and shut-down ------------------------------------------------------------

void snd_startup() {
    if (s_started) return;
    s_started = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {  // no audio at all: silence
        plat_log("sound: no audio (%s); the game runs silently", SDL_GetError());
        return;
    }
    s_audio_subsystem = true;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = snd::MIX_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = snd::MIX_CHANNELS;
    want.samples = 1024;
    want.callback = audio_callback;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to whatever the hardware wants behind the device.
    s_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (s_device == 0) {
        plat_log("sound: no audio device (%s); the game runs silently", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        s_audio_subsystem = false;
        return;
    }
    plat_log("sound: %s audio, %d Hz stereo, %d frames a buffer", SDL_GetCurrentAudioDriver(),
             have.freq, int(have.samples));
    SDL_PauseAudioDevice(s_device, 0);
}

void snd_shutdown() {
    if (s_device) {
        SDL_CloseAudioDevice(s_device);  // waits for the callback to finish
        s_device = 0;
    }
    for (Voice& voice : s_voices) voice = Voice{};
    for (int slot = 1; slot < SLOT_COUNT; ++slot) {
        if (s_sounds[slot].used) release_slot(slot);
    }
    if (s_audio_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s_audio_subsystem = false;
    s_started = false;
    s_test_hold = false;
}

// ---- the kit's sound operations --------------------------------------------------------

int snd_load(const char* path, int voices, int option) {
    (void)option;  // -1: no further option (the game passes nothing else)
    if (!path) return -1;
    std::vector<uint8_t> bytes;
    if (!snd::read_sound_file(path_to_utf8(path).c_str(), &bytes)) return -1;
    return load_from_bytes(bytes, voices);
}

// Plays once (1) or as a loop (3), always from the start: the game passes 1 for
// from_start every time, and a play never resumes where a stopped one was.
int snd_play(int handle, int mode, int from_start) {
    (void)from_start;
    const int slot = slot_of(handle);
    if (slot == 0 || (mode != SND_PLAY_BACKGROUND && mode != SND_PLAY_LOOP)) return -1;
    Sound& sound = s_sounds[slot];
    DeviceLock lock;
    Voice* oldest_own = nullptr;
    int own = 0;
    for (Voice& voice : s_voices) {
        if (!voice.active || voice.slot != slot) continue;
        ++own;
        if (!oldest_own || voice.serial < oldest_own->serial) oldest_own = &voice;
    }
    Voice* target = nullptr;
    if (own >= sound.voices) {
        target = oldest_own;  // every voice busy: the oldest starts again
    } else {
        for (Voice& voice : s_voices) {
            if (!voice.active) {
                target = &voice;
                break;
            }
        }
        if (!target) {  // the whole pool is busy: take the oldest voice of all
            target = &s_voices[0];
            for (Voice& voice : s_voices) {
                if (voice.serial < target->serial) target = &voice;
            }
        }
    }
    target->data = sound.pcm.get();
    target->frames = sound.frames;
    target->loop_frame = sound.loop_frame;
    target->position = 0;
    target->slot = slot;
    target->looping = mode == SND_PLAY_LOOP;
    target->serial = ++s_serial;
    target->active = true;
    log_sound(KIT_TEST_SOUND_PLAYED, handle, mode);
    return 0;
}

int snd_set_loop_start_ms(int ms, int handle) {
    const int slot = slot_of(handle);
    if (slot == 0 || ms < 0) return -1;
    Sound& sound = s_sounds[slot];
    sound.loop_frame = loop_frame_for(sound, ms);
    DeviceLock lock;
    for (Voice& voice : s_voices) {
        if (voice.active && voice.slot == slot) voice.loop_frame = sound.loop_frame;
    }
    return 0;
}

int snd_stop(int handle) {
    const int slot = slot_of(handle);
    if (slot == 0) return -1;
    log_sound(KIT_TEST_SOUND_STOPPED, handle, 0);
    DeviceLock lock;
    silence_slot(slot);
    return 0;
}

int snd_delete(int handle, int flag) {
    (void)flag;  // the kit's log flag; nothing is logged
    const int slot = slot_of(handle);
    if (slot == 0) return -1;
    {
        DeviceLock lock;
        silence_slot(slot);
    }
    release_slot(slot);  // after the lock: the callback no longer sees the samples
    return 0;
}

// ---- test hooks ------------------------------------------------------------------------

int kit_test_mix(int16_t* out, int frames) {
    if (!out || frames < 0) return -1;
    kit_test_audio_hold();  // from now on only the test moves the voices
    DeviceLock lock;
    mix_frames(out, frames);
    return frames;
}

void kit_test_audio_hold() {
    if (s_device && !s_test_hold) SDL_PauseAudioDevice(s_device, 1);
    s_test_hold = true;
}

void kit_test_audio_release() {
    if (s_device && s_test_hold) SDL_PauseAudioDevice(s_device, 0);
    s_test_hold = false;
}

bool kit_test_audio_device_open() {
    return s_device != 0;
}

int kit_test_mix_rate() {
    return snd::MIX_RATE;
}

int kit_test_sound_frames(int handle) {
    const int slot = slot_of(handle);
    return slot ? int(s_sounds[slot].frames) : -1;
}

int kit_test_sound_loop_frame(int handle) {
    const int slot = slot_of(handle);
    return slot ? int(s_sounds[slot].loop_frame) : -1;
}

int kit_test_sound_voices_playing(int handle) {
    const int slot = slot_of(handle);
    if (slot == 0) return -1;
    DeviceLock lock;
    int count = 0;
    for (const Voice& voice : s_voices) {
        if (voice.active && voice.slot == slot) ++count;
    }
    return count;
}

int kit_test_sound_position(int handle) {
    const int slot = slot_of(handle);
    if (slot == 0) return -1;
    DeviceLock lock;
    const Voice* newest = nullptr;
    for (const Voice& voice : s_voices) {
        if (voice.active && voice.slot == slot && (!newest || voice.serial > newest->serial)) {
            newest = &voice;
        }
    }
    return newest ? int(newest->position) : -1;
}

int kit_test_sound_load_memory(const void* data, size_t size, int voices) {
    if (!data && size > 0) return -1;
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::vector<uint8_t> copy(bytes, bytes + size);
    return load_from_bytes(copy, voices);
}

size_t kit_test_sound_last_decode_allocation() {
    return snd::last_decode_allocation();
}

void kit_test_sound_log_start() {
    s_log.clear();
    s_log_on = true;
}

void kit_test_sound_log_stop() {
    s_log_on = false;
}

int kit_test_sound_log_count() {
    return int(s_log.size());
}

KitTestSoundEvent kit_test_sound_log_entry(int i) {
    if (i < 0 || i >= int(s_log.size())) return {0, 0, 0};
    return s_log[size_t(i)];
}
