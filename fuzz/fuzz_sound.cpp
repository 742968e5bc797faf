// libFuzzer target: the sound loader (WAV through SDL_LoadWAV_RW, Ogg Vorbis through
// vorbisfile, then the conversion to the mixer's format) and, for whatever loads, the
// loop start and the mixer over it. No audio device is opened: the mixer runs through
// the test hook.
#include <cstddef>
#include <cstdint>

#include "platform/kit.h"
#include "platform/kit_test.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int handle = kit_test_sound_load_memory(data, size, 3);
    if (handle <= 0) return 0;
    // A loop start taken from the input's last bytes, past the end now and then.
    const int ms = size >= 2 ? (data[size - 1] << 8 | data[size - 2]) % 3000 : 0;
    snd_set_loop_start_ms(ms, handle);
    snd_play(handle, SND_PLAY_LOOP, 1);
    snd_play(handle, SND_PLAY_BACKGROUND, 1);
    static int16_t out[4096 * 2];
    kit_test_mix(out, 4096);
    snd_stop(handle);
    snd_delete(handle, 0);
    return 0;
}
