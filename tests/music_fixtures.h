// The ten tunes of Part 1.104 as small Ogg Vorbis fixtures, in a directory laid out like
// the run directory ("sound/メニュー画面.ogg", "sound/戦闘曲0.ogg" ...). Each tune has a
// length of its own, so the mixer tells which one is loaded; each battle tune is longer
// than its stage's loop start. They are encoded once and kept under the test output
// directory for the next test process.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "battle/records.h"
#include "sound_fixtures.h"

namespace music_fixtures {

constexpr int RATE = 44100;
// Part 1.101's loop starts, by stage.
constexpr int32_t LOOP_MS[STAGE_COUNT] = {0, 23800, 6300, 5233, 11000, 5570, 0, 0, 12085};

constexpr int MENU_FRAMES = RATE + 500;

constexpr int loop_frame(int stage) { return int(int64_t(RATE) * LOOP_MS[stage] / 1000); }

constexpr int battle_frames(int stage) { return loop_frame(stage) + RATE / 2 + 1000 * (stage + 1); }

inline void fill_loop_table() {
    for (int s = 0; s < STAGE_COUNT; ++s) g_music_loop_ms[s] = LOOP_MS[s];
}

// The directory holding sound/; made on first use.
inline std::string tune_dir() {
    using namespace sound_fixtures;
    const std::string dir = std::string(GF_TEST_OUTPUT_DIR) + "/music-tunes-v1";
    if (access((dir + "/complete").c_str(), F_OK) == 0) return dir;
    const std::string work = make_temp_dir("music-tunes-tmp");
    if (work.empty()) return std::string();
    if (mkdir((work + "/sound").c_str(), 0755) != 0) return std::string();
    auto tune = [](int frames, double hz) {
        return encode_ogg(sine(frames, 1, RATE, hz, 0.4), 1, RATE, 0.0f);
    };
    bool ok = write_file(work + reinterpret_cast<const char*>(u8"/sound/メニュー画面.ogg"),
                         tune(MENU_FRAMES, 440.0));
    for (int s = 0; s < STAGE_COUNT && ok; ++s) {
        const std::string name = reinterpret_cast<const char*>(u8"/sound/戦闘曲") +
                                 std::to_string(s) + ".ogg";
        ok = write_file(work + name, tune(battle_frames(s), 200.0 + 40.0 * s));
    }
    ok = ok && write_file(work + "/complete", {'1'});
    // Another test process may have made it meanwhile: either copy serves.
    if (!ok || std::rename(work.c_str(), dir.c_str()) != 0) remove_tree(work);
    return access((dir + "/complete").c_str(), F_OK) == 0 ? dir : std::string();
}

}  // namespace music_fixtures

// Runs a test inside the tune directory with the sound layer started and the game's
// state as at program start (the loop-start table filled as start-up fills it).
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        saved_cwd_ = cwd;
        const std::string dir = music_fixtures::tune_dir();
        ASSERT_FALSE(dir.empty());
        ASSERT_EQ(chdir(dir.c_str()), 0);
        reset_game_state();
        music_fixtures::fill_loop_table();
        snd_startup();
    }
    void TearDown() override {
        snd_shutdown();
        if (!saved_cwd_.empty()) {
            EXPECT_EQ(chdir(saved_cwd_.c_str()), 0);
        }
    }

    std::string saved_cwd_;
};
