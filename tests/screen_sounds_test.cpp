// What every screen plays and stops, heard through the kit's sound log: one table of
// (screen, the state it opens in, one press, the sounds that follow).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_test_input.h"
#include "menu_test_stage_dir.h"
#include "shell/assets.h"
#include "shell/game.h"
#include "shell/scenes.h"
#include "sound_fixtures.h"

namespace {

// What the log says, by effect slot: -1 for a handle that is no effect.
struct Heard {
    int action;
    int slot;
};

// The effect slots by name, for the failure messages.
const char* const SOUND_NAMES[SOUND_COUNT] = {
    "spare",  "fall",       "cancel",     "select",      "enter",     "contact", "confirm",
    "finish", "extra life", "invincible", "battle over", "explosion", "stab",    "hit"};

std::string describe(const std::vector<Heard>& heard) {
    std::string s;
    for (const Heard& h : heard) {
        s += h.action == KIT_TEST_SOUND_PLAYED ? " play " : " stop ";
        s += h.slot >= 0 ? SOUND_NAMES[h.slot] : "another sound";
        s += ";";
    }
    return s.empty() ? " nothing" : s;
}

constexpr int PLAY = KIT_TEST_SOUND_PLAYED;
constexpr int STOP = KIT_TEST_SOUND_STOPPED;

// Fourteen short sounds of their own in the effect slots, the log on while they live.
class ScreenSounds {
   public:
    ScreenSounds() {
        for (int i = 0; i < SOUND_COUNT; ++i) {
            const std::vector<uint8_t> wav = sound_fixtures::constant_wav(16 + i, 1000);
            g_sounds[i] = kit_test_sound_load_memory(wav.data(), wav.size(), 3);
        }
        kit_test_sound_log_start();
    }
    ~ScreenSounds() {
        kit_test_sound_log_stop();
        for (int32_t& handle : g_sounds) {
            snd_delete(handle, 0);
            handle = 0;
        }
    }
    ScreenSounds(const ScreenSounds&) = delete;
    ScreenSounds& operator=(const ScreenSounds&) = delete;

    bool loaded() const {
        for (int32_t handle : g_sounds) {
            if (handle <= 0) return false;
        }
        return true;
    }
    void forget() { kit_test_sound_log_start(); }
    // Every effect played and stopped since the last forget; plays must be one-shots.
    std::vector<Heard> heard() const {
        std::vector<Heard> out;
        for (int i = 0; i < kit_test_sound_log_count(); ++i) {
            const KitTestSoundEvent e = kit_test_sound_log_entry(i);
            int slot = -1;
            for (int s = 0; s < SOUND_COUNT; ++s) {
                if (g_sounds[s] == e.handle) slot = s;
            }
            if (e.action == PLAY) {
                EXPECT_EQ(e.mode, SND_PLAY_BACKGROUND) << "slot " << slot;
            }
            out.push_back({e.action, slot});
        }
        return out;
    }
};

void join_players(int n) {
    for (int i = 0; i < n; ++i) g_players[i].in_play = 1;
}

struct SoundCase {
    const char* name;  // the test's name
    int scene;
    void (*arrange)();  // the state the screen is in before the press; may be null
    int key;            // the press: a key, or -1 for pad 1's slot below
    int pad_slot;
    std::vector<Heard> heard;
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << c.name;
}

const SoundCase SOUND_CASES[] = {
    {"TitleDecideGoesOn",
     SCENE_TITLE,
     [] { g_title_phase = 1; },
     KEY_SPACE,
     0,
     {{PLAY, SOUND_ENTER}}},
    {"TitleDecideInTheFlashIsSilent", SCENE_TITLE, nullptr, KEY_SPACE, 0, {}},
    {"EntryJoinedPlayerGoesOn",
     SCENE_ENTRY,
     [] { join_players(2); },
     -1,
     PAD_BUTTON2,
     {{PLAY, SOUND_ENTER}}},
    {"EntryJoinedAloneGoOnIsSilent", SCENE_ENTRY, [] { join_players(1); }, -1, PAD_BUTTON2, {}},
    {"EntryJoiningIsSilent", SCENE_ENTRY, nullptr, -1, PAD_BUTTON2, {}},
    {"EntryLeavingIsSilent", SCENE_ENTRY, [] { join_players(1); }, -1, PAD_BUTTON3, {}},
    {"EntryLeaveWithoutJoiningGoesBack",
     SCENE_ENTRY,
     nullptr,
     -1,
     PAD_BUTTON3,
     {{PLAY, SOUND_CANCEL}}},
    {"EntryExtraOpensTheOptions", SCENE_ENTRY, nullptr, KEY_R, 0, {{PLAY, SOUND_ENTER}}},
    {"EntrySpaceDoesNothing", SCENE_ENTRY, [] { join_players(2); }, KEY_SPACE, 0, {}},
    {"OptionsCursor", SCENE_OPTIONS, nullptr, KEY_DOWN, 0, {{PLAY, SOUND_SELECT}}},
    {"OptionsValue", SCENE_OPTIONS, nullptr, -1, PAD_LEFT, {{PLAY, SOUND_SELECT}}},
    {"OptionsValueAtItsEnd",
     SCENE_OPTIONS,
     [] { g_start_lives = 10; },
     KEY_RIGHT,
     0,
     {{PLAY, SOUND_SELECT}}},
    {"OptionsExtraGoesBack", SCENE_OPTIONS, nullptr, -1, PAD_BUTTON1, {{PLAY, SOUND_CANCEL}}},
    {"StageSelectTurn", SCENE_STAGE_SELECT, nullptr, KEY_RIGHT, 0, {{PLAY, SOUND_SELECT}}},
    {"StageSelectRandomTurn", SCENE_STAGE_SELECT, nullptr, KEY_R, 0, {{PLAY, SOUND_SELECT}}},
    {"StageSelectDecideOnAStageStartsTheBattle",
     SCENE_STAGE_SELECT,
     [] { g_stage = 3; },
     KEY_SPACE,
     0,
     {{PLAY, SOUND_CONFIRM}}},
    {"StageSelectDecideOnTheBackCard",
     SCENE_STAGE_SELECT,
     [] { g_stage = 9; },
     KEY_SPACE,
     0,
     {{PLAY, SOUND_CANCEL}}},
    {"StageSelectBack", SCENE_STAGE_SELECT, nullptr, -1, PAD_BUTTON3, {{PLAY, SOUND_CANCEL}}},
    {"FinishDecideStopsTheBattleOverSoundThenPlaysItsOwn",
     SCENE_FINISH,
     nullptr,
     KEY_SPACE,
     0,
     {{STOP, SOUND_BATTLE_OVER}, {PLAY, SOUND_FINISH}}},
    {"FinishEscAloneIsSilent", SCENE_FINISH, nullptr, KEY_ESC, 0, {}},
    {"RulesPageDecideTurnsForward", SCENE_RULES_HELP, nullptr, KEY_SPACE, 0, {{PLAY, SOUND_ENTER}}},
    {"GimmickPageDecideGoesBack",
     SCENE_GIMMICK_HELP,
     nullptr,
     -1,
     PAD_BUTTON2,
     {{PLAY, SOUND_CANCEL}}},
    {"HighScoresDecideGoesBack", SCENE_RANKING, nullptr, KEY_SPACE, 0, {{PLAY, SOUND_CANCEL}}},
};

class ScreenSoundsTest : public ::testing::TestWithParam<SoundCase> {
   protected:
    void SetUp() override { reset_menu_state(); }
    KitInput input;
    ScreenSounds sounds;
    StageDir stage_dir;  // the battle start reads a stage file
};

// One quiet frame in the state, then the press: only the press's frame makes sounds.
TEST_P(ScreenSoundsTest, PressPlaysTheScreensSound) {
    const SoundCase& c = GetParam();
    ASSERT_TRUE(sounds.loaded());
    ASSERT_TRUE(stage_dir.ok());
    g_scene = c.scene;
    if (c.arrange) c.arrange();
    input.poll();
    dispatch_scene();
    EXPECT_EQ(describe(sounds.heard()), describe({})) << "before the press";
    ASSERT_EQ(g_scene, c.scene);
    sounds.forget();
    if (c.key >= 0) {
        input.key(c.key);
    } else {
        input.pad(0, c.pad_slot);
    }
    input.poll();
    dispatch_scene();
    EXPECT_EQ(describe(sounds.heard()), describe(c.heard));
}

INSTANTIATE_TEST_SUITE_P(Table, ScreenSoundsTest, ::testing::ValuesIn(SOUND_CASES),
                         [](const ::testing::TestParamInfo<SoundCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
