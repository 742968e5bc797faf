// One battle step of a busy four-player battle: 20 weapons in flight, 20 enemies on the
// stage, 5 items shown and 150 falling petals; and the same step as a network host, with a
// client on the loopback address taking every state and replying.
#include <benchmark/benchmark.h>

#include <cstring>

#include "battle/records.h"
#include "battle/setup.h"
#include "battle/stage.h"
#include "battle/step.h"
#include "net/exchange_intake.h"
#include "platform/kit.h"
#include "platform/kit_test.h"
#include "shell/counters.h"
#include "shell/random.h"

namespace {

// Ledges, a floor with gaps, pads, score areas and spawn cells.
void bench_layout() {
    std::memset(g_tile_map, 0, sizeof g_tile_map);
    for (int c = 0; c < MAP_COLUMNS; ++c) {
        if (c % 7 != 3) g_tile_map[14][c + 1] = TILE_BLOCK;
    }
    for (int r = 4; r < 13; r += 4) {
        for (int c = 2 + r % 5; c < 10 + r % 5; ++c) g_tile_map[r][c + 1] = TILE_BLOCK;
        g_tile_map[r - 1][r + 1] = TILE_WEAPON_SPAWN;
        g_tile_map[r - 1][r + 6] = TILE_BONUS_AREA;
        g_tile_map[r - 1][r + 8] = TILE_PENALTY_AREA;
    }
    g_tile_map[13][2] = TILE_JUMP_PAD;
    g_tile_map[13][19] = TILE_JUMP_PAD;
    set_wrap_columns();
}

void bench_busy_battle() {
    reset_game_state();
    bench_layout();
    game_set_rand_state(20240601u);
    g_stage = 2;  // falling petals: the stage effect with the most work per particle
    g_battle_type = BATTLE_NORMAL;
    g_start_lives = 10;
    g_time_limit = -1;
    init_battle();
    for (int p = 0; p < PLAYER_COUNT; ++p) {
        Player& pl = g_players[p];
        pl.in_play = 1;
        pl.x = 100 + 140 * p;
        pl.y = 100;
        pl.lives = 1000000;
    }
    for (int i = 0; i < ENEMY_COUNT; ++i) {
        Enemy& e = g_enemies[i];
        e.active = 1;
        e.dead = 0;
        e.spawn_frame = 0;
    }
    for (int i = 0; i < WEAPON_SLOT_COUNT; ++i) {
        Weapon& w = g_weapons[i];
        w.exists = 1;
        w.fired = 1;
        w.owner = i % PLAYER_COUNT;
        w.kind = i % WEAPON_KIND_COUNT;
        w.x = 40 + 30 * i;
        w.y = 60 + 17 * (i % 10);
        w.dir = static_cast<uint8_t>(i % 2);
        apply_throw_speed(w, w.dir);
    }
    for (int i = 0; i < ITEM_SLOT_COUNT; ++i) {
        g_items[i].hidden = 0;
        g_items[i].y = 300;
    }
    for (StageParticle& particle : g_particles) {
        particle.waiting = 0;
        particle.y = 100;
    }
    // Everyone runs right and presses now and then.
    for (int p = 0; p < PAD_COUNT; ++p) g_pad_frames[p][PAD_RIGHT] = 10;
    g_frame = 1;
}

// Copies of the busy state, put back every so often so that the battle stays busy.
struct BenchSnapshot {
    Player players[PLAYER_COUNT];
    Weapon weapons[WEAPON_SLOT_COUNT];
    Enemy enemies[ENEMY_COUNT];
    Item items[ITEM_SLOT_COUNT];
    StageParticle particles[PARTICLE_COUNT];
    int32_t tile_map[MAP_ROWS][MAP_ROW_CELLS];
    int32_t frame;
    uint32_t rand_state;
};

void take_snapshot(BenchSnapshot& s) {
    std::memcpy(s.players, g_players, sizeof g_players);
    std::memcpy(s.weapons, g_weapons, sizeof g_weapons);
    std::memcpy(s.enemies, g_enemies, sizeof g_enemies);
    std::memcpy(s.items, g_items, sizeof g_items);
    std::memcpy(s.particles, g_particles, sizeof g_particles);
    std::memcpy(s.tile_map, g_tile_map, sizeof g_tile_map);
    s.frame = g_frame;
    s.rand_state = game_rand_state();
}

void restore_snapshot(const BenchSnapshot& s) {
    std::memcpy(g_players, s.players, sizeof g_players);
    std::memcpy(g_weapons, s.weapons, sizeof g_weapons);
    std::memcpy(g_enemies, s.enemies, sizeof g_enemies);
    std::memcpy(g_items, s.items, sizeof g_items);
    std::memcpy(g_particles, s.particles, sizeof g_particles);
    std::memcpy(g_tile_map, s.tile_map, sizeof g_tile_map);
    g_frame = s.frame;
    game_set_rand_state(s.rand_state);
}

constexpr int BENCH_STEPS_PER_SNAPSHOT = 30;
constexpr int BENCH_REMOTE = 3;
constexpr int BENCH_NO_CLIENT = -1;

// Listens, connects to itself on the loopback address and accepts: the host's handle in
// host, the client's in client. Gives up after about two seconds.
bool bench_connect(int& host, int& client) {
    net_listen_start(0);  // any free port
    const uint8_t loopback[4] = {127, 0, 0, 1};
    client = net_connect(loopback, kit_test_net_listen_port());
    host = -1;
    for (int tries = 0; client != -1 && host == -1 && tries < 200; ++tries) {
        GetNetWorkDataLength(client);
        host = net_accept_new();
        if (host == -1) sys_wait_ms(10);
    }
    net_listen_stop();
    return client != -1 && host != -1;
}

// The client's part: takes every whole state and answers each with its own record and
// weapon table as received, the way the client echoes them.
void bench_client_replies(int client, StateIntake& intake) {
    int available = GetNetWorkDataLength(client);
    while (state_intake_next(intake, net_read_connection, &client, available) != INTAKE_MORE) {
        NetWorkSend(client, intake.bytes + NET_STATE_PLAYERS_AT + sizeof(Player) * BENCH_REMOTE,
                    sizeof(Player));
        NetWorkSend(client, intake.bytes + NET_STATE_WEAPONS_AT,
                    sizeof(Weapon) * WEAPON_SLOT_COUNT);
    }
}

// Steps the busy battle as it stands, put back every so often. With a client, the
// client's part runs after every step, outside the timing.
void run_busy_steps(benchmark::State& state, int client) {
    static BenchSnapshot snapshot;
    static StateIntake intake;
    intake.fill = 0;
    take_snapshot(snapshot);
    int steps = 0;
    for (auto _ : state) {
        if (steps == BENCH_STEPS_PER_SNAPSHOT) {
            state.PauseTiming();
            restore_snapshot(snapshot);
            steps = 0;
            state.ResumeTiming();
        }
        g_pad_frames[0][PAD_BUTTON2] = steps % 8 == 0 ? 1 : 0;
        step_battle();
        ++steps;
        benchmark::DoNotOptimize(g_players[0].x);
        if (client != BENCH_NO_CLIENT) {
            state.PauseTiming();
            bench_client_replies(client, intake);
            state.ResumeTiming();
        }
    }
}

void BM_BattleStep(benchmark::State& state) {
    bench_busy_battle();
    run_busy_steps(state, BENCH_NO_CLIENT);
}
BENCHMARK(BM_BattleStep)->Repetitions(5)->ReportAggregatesOnly(true);

// The same step as a network host: slot 4P is played from a client on the loopback address.
void BM_HostStepWithExchange(benchmark::State& state) {
    int host = -1;
    int client = -1;
    if (!bench_connect(host, client)) {
        state.SkipWithError("no connection on the loopback address");
        return;
    }
    bench_busy_battle();
    g_players[BENCH_REMOTE].remote = 1;
    g_net_mode = 1;
    g_net_handle = host;
    run_busy_steps(state, client);
    g_net_mode = 0;
    net_close(client);
    net_close(host);
}
BENCHMARK(BM_HostStepWithExchange)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
