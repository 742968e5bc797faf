// The mixer read directly: loops, one-shot effects, voices, saturation, stop and delete,
// and the handle rules of every sound operation.
#include <SDL.h>

#include <algorithm>

#include "sound_fixtures.h"

using namespace sound_fixtures;

namespace {

int load(const std::vector<uint8_t>& bytes, int voices = 3) {
    return kit_test_sound_load_memory(bytes.data(), bytes.size(), voices);
}

}  // namespace

TEST_F(SoundTest, MixerRunsAt44100Stereo) {
    EXPECT_EQ(kit_test_mix_rate(), 44100);
    // Nothing playing: silence.
    EXPECT_TRUE(all_silent(mix(3000)));
}

TEST_F(SoundTest, OncePlayedEffectEndsAndLeavesSilence) {
    const int h = load(ramp_wav(1000));
    ASSERT_GT(h, 0);
    EXPECT_EQ(kit_test_sound_frames(h), 1000);
    ASSERT_EQ(snd_play(h, SND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(kit_test_sound_voices_playing(h), 1);
    const std::vector<int16_t> out = mix(1300);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(out[size_t(i) * 2], i + 1) << "frame " << i;
        ASSERT_EQ(out[size_t(i) * 2 + 1], i + 1) << "frame " << i;
    }
    for (int i = 1000; i < 1300; ++i) ASSERT_EQ(out[size_t(i) * 2], 0) << "frame " << i;
    EXPECT_EQ(kit_test_sound_voices_playing(h), 0);
    EXPECT_TRUE(all_silent(mix(500)));
}

TEST_F(SoundTest, LoopReturnsToItsLoopStartSample) {
    const int h = load(ramp_wav(1000));
    ASSERT_GT(h, 0);
    // 10 ms at 44100 Hz: sample 441.
    ASSERT_EQ(snd_set_loop_start_ms(10, h), 0);
    EXPECT_EQ(kit_test_sound_loop_frame(h), 441);
    ASSERT_EQ(snd_play(h, SND_PLAY_LOOP, 1), 0);
    // The first pass from the start, then 441..999 again and again, also across the
    // boundaries of the mixing calls.
    std::vector<int16_t> out = mix(1000);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(out[size_t(i) * 2], i + 1);
    out = mix(559 * 3 + 17);
    for (int i = 0; i < 559 * 3 + 17; ++i) {
        ASSERT_EQ(out[size_t(i) * 2], 441 + i % 559 + 1) << "frame " << i;
        ASSERT_EQ(out[size_t(i) * 2 + 1], 441 + i % 559 + 1) << "frame " << i;
    }
    EXPECT_EQ(kit_test_sound_voices_playing(h), 1);
}

TEST_F(SoundTest, LoopStartIsRoundedDown) {
    const int h = load(ramp_wav(2000));
    ASSERT_GT(h, 0);
    ASSERT_EQ(snd_set_loop_start_ms(7, h), 0);  // 44100 x 7 / 1000 = 308.7
    EXPECT_EQ(kit_test_sound_loop_frame(h), 308);
    ASSERT_EQ(snd_play(h, SND_PLAY_LOOP, 1), 0);
    const std::vector<int16_t> out = mix(2001);
    EXPECT_EQ(out[1999 * 2], 2000);
    EXPECT_EQ(out[2000 * 2], 309);  // frame 308 holds 309
}

TEST_F(SoundTest, LoopStartZeroRepeatsTheWholeSound) {
    const int h = load(ramp_wav(300));
    ASSERT_GT(h, 0);
    ASSERT_EQ(snd_set_loop_start_ms(0, h), 0);
    ASSERT_EQ(snd_play(h, SND_PLAY_LOOP, 1), 0);
    const std::vector<int16_t> out = mix(1000);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(out[size_t(i) * 2], i % 300 + 1) << "frame " << i;
}

TEST_F(SoundTest, LoopStartPastTheEndRepeatsTheWholeSound) {
    const int h = load(ramp_wav(300));
    ASSERT_GT(h, 0);
    ASSERT_EQ(snd_set_loop_start_ms(23800, h), 0);
    EXPECT_EQ(kit_test_sound_loop_frame(h), 0);
    ASSERT_EQ(snd_play(h, SND_PLAY_LOOP, 1), 0);
    const std::vector<int16_t> out = mix(700);
    EXPECT_EQ(out[300 * 2], 1);
    EXPECT_EQ(out[650 * 2], 51);
    // A negative loop start is refused and changes nothing.
    EXPECT_EQ(snd_set_loop_start_ms(-5, h), -1);
}

TEST_F(SoundTest, LoopStartSetWhilePlayingTakesEffectAtTheEnd) {
    const int h = load(ramp_wav(1000));
    ASSERT_GT(h, 0);
    ASSERT_EQ(snd_play(h, SND_PLAY_LOOP, 1), 0);
    mix(500);
    ASSERT_EQ(snd_set_loop_start_ms(20, h), 0);  // 882
    const std::vector<int16_t> out = mix(501);
    EXPECT_EQ(out[499 * 2], 1000);
    EXPECT_EQ(out[500 * 2], 883);
}

TEST_F(SoundTest, LoopStartOfAResampledSoundIsPlacedByTheFilesOwnRate) {
    // 22050 Hz mono: 10 ms is sample 220 of the file, frame 440 after conversion.
    WavSpec spec;
    spec.rate = 22050;
    const int h = load(make_wav(spec, s16_bytes(std::vector<int16_t>(22050, 1000))));
    ASSERT_GT(h, 0);
    EXPECT_EQ(kit_test_sound_frames(h), 44100);
    ASSERT_EQ(snd_set_loop_start_ms(10, h), 0);
    EXPECT_EQ(kit_test_sound_loop_frame(h), 440);
    ASSERT_EQ(snd_set_loop_start_ms(1000, h), 0);  // the end of the file: the whole repeats
    EXPECT_EQ(kit_test_sound_loop_frame(h), 0);
}

TEST_F(SoundTest, ThreeVoicesSoundAtOnceAndAFourthRestartsTheOldest) {
    const int h = load(ramp_wav(1000), 3);
    ASSERT_GT(h, 0);
    ASSERT_EQ(snd_play(h, SND_PLAY_BACKGROUND, 1), 0);
    mix(100);
    ASSERT_EQ(snd_play(h, SND_PLAY_BACKGROUND, 1), 0);
    mix(100);
    ASSERT_EQ(snd_play(h, SND_PLAY_BACKGROUND, 1), 0);
    mix(100);
    EXPECT_EQ(kit_test_sound_voices_playing(h), 3);
    // The voices stand at frames 300, 200 and 100: their sum is 301 + 201 + 101.
    EXPECT_EQ(mix(1)[0], 603);
    // A fourth play restarts the oldest (at 301) from the start: 1 + 202 + 102.
    ASSERT_EQ(snd_play(h, SND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(kit_test_sound_voices_playing(h), 3);
    EXPECT_EQ(mix(1)[0], 305);
    // A fifth restarts the next oldest (at 202): 2 + 1 + 103.
    ASSERT_EQ(snd_play(h, SND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(mix(1)[0], 106);
}

TEST_F(SoundTest, EachHandleHasItsOwnVoices) {
    const std::vector<uint8_t> wav = constant_wav(1000, 100);
    const int a = load(wav, 1);
    const int b = load(wav, 3);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_NE(a, b);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(snd_play(a, SND_PLAY_BACKGROUND, 1), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(snd_play(b, SND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(kit_test_sound_voices_playing(a), 1);
    EXPECT_EQ(kit_test_sound_voices_playing(b), 3);
    EXPECT_EQ(mix(1)[0], 400);
}

TEST_F(SoundTest, SumsSaturateInsteadOfWrapping) {
    const int up = load(constant_wav(100, 20000));
    const int down = load(constant_wav(100, -20000));
    ASSERT_GT(up, 0);
    ASSERT_GT(down, 0);
    ASSERT_EQ(snd_play(up, SND_PLAY_BACKGROUND, 1), 0);
    ASSERT_EQ(snd_play(up, SND_PLAY_BACKGROUND, 1), 0);
    std::vector<int16_t> out = mix(10);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 32767);
    ASSERT_EQ(snd_stop(up), 0);
    ASSERT_EQ(snd_play(down, SND_PLAY_BACKGROUND, 1), 0);
    ASSERT_EQ(snd_play(down, SND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(mix(1)[0], -32768);
    // The sum saturates once, at the end: 20000 x 2 - 20000 x 2 is 0, not a clipped value.
    ASSERT_EQ(snd_play(up, SND_PLAY_BACKGROUND, 1), 0);
    ASSERT_EQ(snd_play(up, SND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(mix(1)[0], 0);
}

TEST_F(SoundTest, PlayAlwaysStartsFromTheStart) {
    const int h = load(ramp_wav(1000), 1);
    ASSERT_GT(h, 0);
    ASSERT_EQ(snd_play(h, SND_PLAY_LOOP, 1), 0);
    mix(400);
    ASSERT_EQ(snd_play(h, SND_PLAY_LOOP, 1), 0);  // the one voice starts again
    EXPECT_EQ(mix(1)[0], 1);
    ASSERT_EQ(snd_stop(h), 0);
    ASSERT_EQ(snd_play(h, SND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(mix(1)[0], 1);
}

TEST_F(SoundTest, StopSilencesEveryVoiceAndTheHandleStaysUsable) {
    const int h = load(constant_wav(5000, 1000));
    ASSERT_GT(h, 0);
    ASSERT_EQ(snd_play(h, SND_PLAY_LOOP, 1), 0);
    ASSERT_EQ(snd_play(h, SND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(mix(1)[0], 2000);
    ASSERT_EQ(snd_stop(h), 0);
    EXPECT_EQ(kit_test_sound_voices_playing(h), 0);
    EXPECT_TRUE(all_silent(mix(1000)));
    EXPECT_EQ(snd_stop(h), 0);  // stopping a silent sound is fine
    ASSERT_EQ(snd_play(h, SND_PLAY_BACKGROUND, 1), 0);
    EXPECT_EQ(mix(1)[0], 1000);
}

TEST_F(SoundTest, DeleteSilencesAndFreesTheHandle) {
    const int h = load(constant_wav(5000, 1000));
    ASSERT_GT(h, 0);
    ASSERT_EQ(snd_play(h, SND_PLAY_LOOP, 1), 0);
    ASSERT_EQ(snd_delete(h, 0), 0);
    EXPECT_TRUE(all_silent(mix(1000)));
    // A freed handle names nothing: every operation does nothing and returns -1.
    EXPECT_EQ(snd_play(h, SND_PLAY_LOOP, 1), -1);
    EXPECT_EQ(snd_set_loop_start_ms(0, h), -1);
    EXPECT_EQ(snd_stop(h), -1);
    EXPECT_EQ(snd_delete(h, 0), -1);
    EXPECT_EQ(kit_test_sound_frames(h), -1);
    // A new sound loaded after it gets another handle, and the old one stays dead.
    const int again = load(constant_wav(10, 5));
    ASSERT_GT(again, 0);
    EXPECT_NE(again, h);
    EXPECT_EQ(snd_play(h, SND_PLAY_BACKGROUND, 1), -1);
    EXPECT_TRUE(all_silent(mix(10)));
}

TEST_F(SoundTest, FreedSlotsAreReusedWithNewHandles) {
    // Many loads and deletes: no handle ever repeats, old handles stay dead.
    const std::vector<uint8_t> wav = constant_wav(10, 5);
    std::vector<int> seen;
    for (int i = 0; i < 5000; ++i) {
        const int h = load(wav);
        ASSERT_GT(h, 0);
        seen.push_back(h);
        ASSERT_EQ(snd_delete(h, 0), 0);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(snd_play(seen.front(), SND_PLAY_BACKGROUND, 1), -1);
}

TEST_F(SoundTest, MinusOneZeroAndUnknownHandlesDoNothing) {
    const int h = load(constant_wav(100, 1000));
    ASSERT_GT(h, 0);
    for (int bad : {-1, 0, 7, h + 1, h ^ (1 << 20), 0x7FFFFFFF, -12345}) {
        EXPECT_EQ(snd_play(bad, SND_PLAY_BACKGROUND, 1), -1) << bad;
        EXPECT_EQ(snd_play(bad, SND_PLAY_LOOP, 1), -1) << bad;
        EXPECT_EQ(snd_set_loop_start_ms(100, bad), -1) << bad;
        EXPECT_EQ(snd_stop(bad), -1) << bad;
        EXPECT_EQ(snd_delete(bad, 0), -1) << bad;
    }
    EXPECT_TRUE(all_silent(mix(100)));
    // The real handle was not touched by any of it.
    EXPECT_EQ(kit_test_sound_frames(h), 100);
    EXPECT_EQ(kit_test_sound_loop_frame(h), 0);
}

// The log the screen tests read: each play with its mode and each stop of a live
// sound, in call order; calls that name nothing and plays in other modes are not in it.
TEST_F(SoundTest, SoundLogRecordsWhatWasPlayedAndStopped) {
    const int a = load(constant_wav(100, 1000));
    const int b = load(constant_wav(100, 2000));
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    snd_play(a, SND_PLAY_BACKGROUND, 1);  // before the log is on
    kit_test_sound_log_start();
    snd_play(b, SND_PLAY_LOOP, 1);
    snd_stop(a);
    snd_play(a, SND_PLAY_BACKGROUND, 1);
    snd_play(0, SND_PLAY_BACKGROUND, 1);
    snd_play(a, 2, 1);
    snd_stop(-1);
    snd_delete(b, 0);
    snd_stop(b);  // freed
    kit_test_sound_log_stop();
    snd_play(a, SND_PLAY_BACKGROUND, 1);  // after it
    const KitTestSoundEvent expected[] = {{KIT_TEST_SOUND_PLAYED, b, SND_PLAY_LOOP},
                                          {KIT_TEST_SOUND_STOPPED, a, 0},
                                          {KIT_TEST_SOUND_PLAYED, a, SND_PLAY_BACKGROUND}};
    ASSERT_EQ(kit_test_sound_log_count(), 3);
    for (int i = 0; i < 3; ++i) {
        const KitTestSoundEvent e = kit_test_sound_log_entry(i);
        EXPECT_EQ(e.action, expected[i].action) << i;
        EXPECT_EQ(e.handle, expected[i].handle) << i;
        EXPECT_EQ(e.mode, expected[i].mode) << i;
    }
    EXPECT_EQ(kit_test_sound_log_entry(3).action, 0);
    EXPECT_EQ(kit_test_sound_log_entry(-1).action, 0);
    kit_test_sound_log_start();  // starting again empties it
    EXPECT_EQ(kit_test_sound_log_count(), 0);
    kit_test_sound_log_stop();
}

TEST_F(SoundTest, OnlyModesOneAndThreePlay) {
    const int h = load(constant_wav(100, 1000));
    ASSERT_GT(h, 0);
    for (int mode : {0, 2, 4, -1}) EXPECT_EQ(snd_play(h, mode, 1), -1) << mode;
    EXPECT_EQ(kit_test_sound_voices_playing(h), 0);
}

TEST_F(SoundTest, ShutDownFreesEverySound) {
    const int h = load(constant_wav(1000, 1000));
    ASSERT_GT(h, 0);
    ASSERT_EQ(snd_play(h, SND_PLAY_LOOP, 1), 0);
    snd_shutdown();
    EXPECT_EQ(snd_play(h, SND_PLAY_LOOP, 1), -1);
    EXPECT_EQ(snd_delete(h, 0), -1);
    snd_startup();  // and the layer starts again
    const int again = load(constant_wav(1000, 1000));
    EXPECT_GT(again, 0);
    EXPECT_NE(again, h);
}

TEST_F(SoundTest, TheDeviceCallbackPlaysInRealTime) {
    if (!kit_test_audio_device_open())
        GTEST_SKIP() << "no audio device (SDL_AUDIODRIVER=dummy opens one)";
    kit_test_audio_release();
    const int h = load(constant_wav(4410, 1000));  // 0.1 s
    ASSERT_GT(h, 0);
    ASSERT_EQ(snd_play(h, SND_PLAY_BACKGROUND, 1), 0);
    // The callback of SDL's device moves the voice on by itself and it ends.
    for (int i = 0; i < 100 && kit_test_sound_voices_playing(h) > 0; ++i) SDL_Delay(20);
    EXPECT_EQ(kit_test_sound_voices_playing(h), 0);
    // A looping sound keeps going.
    ASSERT_EQ(snd_play(h, SND_PLAY_LOOP, 1), 0);
    SDL_Delay(300);
    EXPECT_EQ(kit_test_sound_voices_playing(h), 1);
}

TEST_F(SoundTest, PlayingFromTheMainThreadWhileTheCallbackMixesIsSafe) {
    if (!kit_test_audio_device_open()) GTEST_SKIP() << "no audio device";
    kit_test_audio_release();
    // The callback mixes beside every operation of the main thread (ASan watches).
    int a = load(constant_wav(300, 100), 3);
    int b = load(ramp_wav(500), 2);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    for (int i = 1; i <= 3000; ++i) {
        snd_play(a, SND_PLAY_BACKGROUND, 1);
        snd_play(b, i % 3 == 0 ? SND_PLAY_LOOP : SND_PLAY_BACKGROUND, 1);
        if (i % 7 == 0) snd_set_loop_start_ms(i % 20, b);
        if (i % 11 == 0) snd_stop(a);
        if (i % 100 == 0) {
            ASSERT_EQ(snd_delete(a, 0), 0);
            ASSERT_EQ(snd_delete(b, 0), 0);
            a = load(constant_wav(300, 100), 3);
            b = load(ramp_wav(500), 2);
            ASSERT_GT(a, 0);
            ASSERT_GT(b, 0);
        }
        if (i % 100 == 50) SDL_Delay(1);
    }
    EXPECT_EQ(snd_delete(a, 0), 0);
    EXPECT_EQ(snd_delete(b, 0), 0);
}

TEST(SoundWithoutDevice, EverythingWorksSilently) {
    // No audio driver that can open: the layer runs without a device.
    const char* old = SDL_getenv("SDL_AUDIODRIVER");
    const std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    snd_startup();
    EXPECT_FALSE(kit_test_audio_device_open());
    const std::vector<uint8_t> wav = ramp_wav(100);
    const int h = kit_test_sound_load_memory(wav.data(), wav.size(), 3);
    ASSERT_GT(h, 0);
    EXPECT_EQ(snd_set_loop_start_ms(1, h), 0);
    EXPECT_EQ(snd_play(h, SND_PLAY_LOOP, 1), 0);
    EXPECT_EQ(kit_test_sound_voices_playing(h), 1);
    // The mixer itself still works when a test asks for it.
    EXPECT_EQ(mix(1)[0], 1);
    EXPECT_EQ(snd_stop(h), 0);
    EXPECT_EQ(snd_delete(h, 0), 0);
    snd_shutdown();
    if (old) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}
