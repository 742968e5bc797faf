// Long battles with random inputs on every stage and a few hostile maps: after every
// step the lives, scores and every table index stay in range (and the sanitizers watch
// every read and write). Also: the same start and inputs give the same battle.
// GF_SOAK_STEPS sets the steps per map (default below).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "battle/setup.h"
#include "battle/stage.h"
#include "battle/step.h"
#include "battle_fixture.h"
#include "platform/kit.h"

namespace {

constexpr int SOAK_DEFAULT_STEPS = 100000;

int soak_steps() {
    const char* text = std::getenv("GF_SOAK_STEPS");
    if (text == nullptr) return SOAK_DEFAULT_STEPS;
    const int steps = std::atoi(text);
    return steps > 0 ? steps : SOAK_DEFAULT_STEPS;
}

// A made-up layout for a stage whose file is not at hand: a floor with gaps, ledges,
// pads, score areas and spawn cells, different for every seed.
void synthetic_layout(unsigned seed) {
    std::mt19937 gen(seed);
    battle_clear_map();
    for (int c = 0; c < MAP_COLUMNS; ++c) {
        if (c % 7 != 3) battle_set_cell(c, 14, TILE_BLOCK);
    }
    for (int r = 3; r < 13; r += 3) {
        const int start = static_cast<int>(gen() % 14);
        for (int c = start; c < start + 6; ++c) battle_set_cell(c, r, TILE_BLOCK);
        battle_set_cell(static_cast<int>(gen() % 20), r - 1, TILE_WEAPON_SPAWN);
        battle_set_cell(static_cast<int>(gen() % 20), r + 1, TILE_BONUS_AREA);
        battle_set_cell(static_cast<int>(gen() % 20), r + 1, TILE_PENALTY_AREA);
    }
    battle_set_cell(1, 13, TILE_JUMP_PAD);
    battle_set_cell(18, 13, TILE_JUMP_PAD);
    battle_set_cell(0, 7, TILE_BLOCK);
    set_wrap_columns();
}

// Loads the stage's own file from the run directory, or a made-up layout without one.
// True when the stage's own file was loaded.
bool load_soak_stage(int stage) {
    g_stage = stage;
    char cwd[4096];
    bool loaded = false;
    if (getcwd(cwd, sizeof cwd) != nullptr && chdir(GF_RUN_DIR) == 0) {
        char path[64];
        std::snprintf(path, sizeof path, "Stage/%s.txt", g_stage_menu[stage].text);
        if (std::FILE* file = sys_file_open_read(path)) {
            std::fclose(file);
            load_stage_file();
            loaded = g_stage == stage;
        }
        EXPECT_EQ(chdir(cwd), 0);
    }
    g_stage = stage;
    if (!loaded) synthetic_layout(100u + static_cast<unsigned>(stage));
    return loaded;
}

// Held-frame counters driven by random presses and releases.
class SoakInput {
   public:
    explicit SoakInput(unsigned seed) : gen_(seed) {}

    void next_frame() {
        for (int p = 0; p < PAD_COUNT; ++p) {
            for (int slot :
                 {PAD_BUTTON2, PAD_BUTTON3, PAD_BUTTON4, PAD_BUTTON1, PAD_RIGHT, PAD_LEFT}) {
                step_counter(g_pad_frames[p][slot]);
            }
        }
        for (int key : {KEY_F, KEY_D, KEY_A, KEY_RIGHT, KEY_LEFT, KEY_PERIOD}) {
            step_counter(g_key_frames[key]);
        }
    }

   private:
    void step_counter(int32_t& counter) {
        const unsigned roll = gen_() % 100;
        if (counter > 0) {
            counter = roll < 15 ? 0 : counter + 1;
        } else {
            counter = roll < 8 ? 1 : 0;
        }
    }
    std::mt19937 gen_;
};

// Every joined player starts with a different number of lives (2, 3, 4, 5), so that
// players who fall in step with each other are not out in the same step: the test starts
// a new battle when the second slot is out, before an end would pause it for 600 ms.
void start_soak_battle(int joined) {
    init_battle();
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        g_players[p].in_play = p < joined ? 1 : 0;
        g_players[p].lives = 2 + p;
    }
    g_scene = SCENE_BATTLE;
}

// Checks the invariants that the end checks, the renderer and the finish screen rely on.
::testing::AssertionResult soak_state_in_range() {
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        const Player& pl = g_players[p];
        if (pl.lives != -1 && pl.lives < 1) {
            return ::testing::AssertionFailure() << "slot " << p << " lives " << pl.lives;
        }
        if (pl.score < 0) return ::testing::AssertionFailure() << "slot " << p << " score";
        if (pl.held_weapon < 0 || pl.held_weapon > NO_WEAPON) {
            return ::testing::AssertionFailure() << "slot " << p << " held " << pl.held_weapon;
        }
    }
    for (int i = 0; i < WEAPON_SLOT_COUNT; ++i) {
        const Weapon& w = g_weapons[i];
        if (w.owner < 0 || w.owner > WEAPON_OWNER_FREE || w.kind < 0 ||
            w.kind >= WEAPON_KIND_COUNT || w.exists > 1 || w.fired > 1) {
            return ::testing::AssertionFailure()
                   << "weapon " << i << " owner " << w.owner << " kind " << w.kind;
        }
    }
    for (int i = 0; i < ENEMY_COUNT; ++i) {
        if (g_enemies[i].kind < 0 || g_enemies[i].kind >= ENEMY_KIND_COUNT) {
            return ::testing::AssertionFailure() << "enemy " << i << " kind";
        }
    }
    for (int i = 0; i < ITEM_SLOT_COUNT; ++i) {
        if (g_items[i].kind < 0 || g_items[i].kind >= ITEM_KIND_COUNT) {
            return ::testing::AssertionFailure() << "item " << i << " kind";
        }
    }
    return ::testing::AssertionSuccess();
}

struct SoakMap {
    const char* name;
    int stage;
    int32_t fill;  // -1: the stage's own layout, else every visible cell
};

class BattleSoak : public BattleFixture, public ::testing::WithParamInterface<SoakMap> {};

TEST_P(BattleSoak, RandomInputsKeepTheStateInRange) {
    const SoakMap& map = GetParam();
    if (map.fill < 0) {
        load_soak_stage(map.stage);
    } else {
        g_stage = map.stage;
        for (int r = 0; r < MAP_ROWS; ++r) battle_set_row(r, map.fill);
        set_wrap_columns();
    }
    g_battle_type = map.stage % 4;
    g_time_limit = -1;
    game_set_rand_state(0xC0FFEEu + static_cast<uint32_t>(map.stage));
    SoakInput input(1234u + static_cast<unsigned>(map.stage));
    const int joined = 3 + map.stage % 2;
    start_soak_battle(joined);
    const int steps = soak_steps();
    int battles = 1;
    for (int step = 0; step < steps; ++step) {
        input.next_frame();
        step_battle();
        ASSERT_TRUE(soak_state_in_range()) << "step " << step << " of battle " << battles;
        if (count_out_players() >= 2 || g_scene != SCENE_BATTLE) {
            start_soak_battle(joined);
            ++battles;
        }
    }
    RecordProperty("battles", battles);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, BattleSoak,
    ::testing::Values(SoakMap{"stage0", 0, -1}, SoakMap{"stage1", 1, -1}, SoakMap{"stage2", 2, -1},
                      SoakMap{"stage3", 3, -1}, SoakMap{"stage4", 4, -1}, SoakMap{"stage5", 5, -1},
                      SoakMap{"stage6", 6, -1}, SoakMap{"stage7", 7, -1}, SoakMap{"stage8", 8, -1},
                      SoakMap{"all_blocks", 0, TILE_BLOCK}, SoakMap{"no_blocks", 3, TILE_EMPTY},
                      SoakMap{"jump_pads", 7, TILE_JUMP_PAD}),
    [](const ::testing::TestParamInfo<SoakMap>& param_info) {
        return std::string(param_info.param.name);
    });

// A minute on the stage whose gravity turns over, everyone running and jumping: nobody
// leaves the screen for good. At every step each player still in the battle is on the
// screen, and the minute ends by its time limit or by the usual knock-outs. Both ways up
// are played: players stand on the floor and, upside down, under the ceiling.
class TurningGravityBattle : public BattleFixture {};

TEST_F(TurningGravityBattle, AMinuteKeepsEveryoneOnTheScreen) {
    ASSERT_TRUE(load_soak_stage(3)) << "the stage file of stage 3 is not in the run directory";
    g_battle_type = BATTLE_NORMAL;
    g_time_limit = 3600;
    g_start_lives = 5;
    game_set_rand_state(31337u);
    SoakInput input(2718u);
    init_battle();
    for (Player& p : g_players) p.in_play = 1;
    g_scene = SCENE_BATTLE;
    int turns = 0, stood_on_floor = 0, stood_under_ceiling = 0;
    int steps = 0;
    while (g_scene == SCENE_BATTLE) {
        ASSERT_LT(steps, 3600) << "the time limit did not end the minute";
        const int sign = g_particles[0].dir;
        input.next_frame();
        step_battle();
        ++steps;
        if (g_particles[0].dir != sign) ++turns;
        for (int p = 0; p < PLAYER_COUNT; ++p) {
            const Player& pl = g_players[p];
            if (pl.lives <= 0) continue;
            ASSERT_TRUE(pl.y >= 0 && pl.y < 480 && pl.x >= -14 && pl.x <= 654)
                << "player " << p + 1 << " at (" << pl.x << ", " << pl.y << ") in step " << g_frame;
            if (pl.airborne != 0) continue;
            if (g_particles[0].dir == -1) {
                ++stood_under_ceiling;
            } else {
                ++stood_on_floor;
            }
        }
    }
    EXPECT_TRUE(g_frame == 3600 || count_out_players() >= 3) << "ended at step " << g_frame;
    for (const Player& pl : g_players) EXPECT_TRUE(pl.lives >= 1 || pl.lives == -1);
    EXPECT_GE(turns, 6);
    EXPECT_GT(stood_on_floor, 0);
    EXPECT_GT(stood_under_ceiling, 0);
}

// A checksum of every battle table and the scalars a step changes.
uint64_t battle_checksum() {
    uint64_t sum = 1469598103934665603ull;
    auto mix = [&sum](const void* data, size_t size) {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) sum = (sum ^ bytes[i]) * 1099511628211ull;
    };
    mix(g_players, sizeof g_players);
    mix(g_weapons, sizeof g_weapons);
    mix(g_enemies, sizeof g_enemies);
    mix(g_items, sizeof g_items);
    mix(g_particles, sizeof g_particles);
    mix(g_tile_map, sizeof g_tile_map);
    mix(&g_frame, sizeof g_frame);
    const uint32_t state = game_rand_state();
    mix(&state, sizeof state);
    return sum;
}

class BattleReplay : public BattleFixture {};

TEST_F(BattleReplay, SameStartAndInputsGiveTheSameBattle) {
    for (int stage : {2, 3, 7}) {
        SCOPED_TRACE(stage);
        std::vector<uint64_t> first;
        for (int run = 0; run < 2; ++run) {
            SetUp();
            synthetic_layout(7u);
            g_stage = stage;
            g_battle_type = BATTLE_NORMAL;
            game_set_rand_state(2024u);
            SoakInput input(99u);
            start_soak_battle(4);
            for (int step = 0; step < 3000; ++step) {
                input.next_frame();
                step_battle();
                if (run == 0) {
                    first.push_back(battle_checksum());
                } else {
                    ASSERT_EQ(battle_checksum(), first[static_cast<size_t>(step)]) << step;
                }
                if (count_out_players() >= 2 || g_scene != SCENE_BATTLE) start_soak_battle(4);
            }
        }
    }
}

}  // namespace
