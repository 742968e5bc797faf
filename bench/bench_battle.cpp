// One battle step of a busy four-player battle: 20 weapons in flight, 20 enemies on the
// stage, 5 items shown and 150 falling petals; and the same step as a network host, with a
// client on the loopback address taking every state and replying, or with a client that
// holds still and reads nothing (its window inactive), so that the host skips its states.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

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
constexpr int BENCH_CLIENT_SECONDS = 120;

// Steps the busy battle as it stands, put back every so often.
void run_busy_steps(benchmark::State& state) {
    static BenchSnapshot snapshot;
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
    }
}

void BM_BattleStep(benchmark::State& state) {
    bench_busy_battle();
    run_busy_steps(state);
}
BENCHMARK(BM_BattleStep)->Repetitions(5)->ReportAggregatesOnly(true);

// ---- the host's exchange ------------------------------------------------------------

// Copies the part of [from, from + n) of a state message that falls in [lo, lo + size)
// to out.
void copy_overlap(const uint8_t* bytes, int from, int n, int lo, int size, uint8_t* out) {
    int a = from > lo ? from : lo;
    int b = from + n < lo + size ? from + n : lo + size;
    if (a < b) std::memcpy(out + (a - lo), bytes + (a - from), static_cast<size_t>(b - a));
}

// The client, in a process of its own so that its reading costs the host nothing: a plain
// socket on the loopback address that answers every whole state message with a reply frame
// echoing the remote slot's record and the weapon table, as the client does, until the
// host closes the connection or two minutes have passed.
[[noreturn]] void bench_client_process(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        _exit(1);
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    static uint8_t buffer[1 << 16];
    static uint8_t reply[4 + NET_REPLY_BYTES];
    const uint32_t reply_length = NET_REPLY_BYTES;
    std::memcpy(reply, &reply_length, 4);
    uint8_t header[4];
    int header_fill = 0;
    int64_t payload_left = 0;
    int message_at = 0;
    const time_t end = time(nullptr) + BENCH_CLIENT_SECONDS;
    while (time(nullptr) < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        for (int at = 0; at < got;) {
            if (payload_left == 0) {
                header[header_fill++] = buffer[at++];
                if (header_fill == 4) {
                    uint32_t length = 0;
                    std::memcpy(&length, header, 4);
                    payload_left = length;
                    header_fill = 0;
                }
                continue;
            }
            int n = static_cast<int>(got - at);
            if (n > payload_left) n = static_cast<int>(payload_left);
            if (n > NET_STATE_BYTES - message_at) n = NET_STATE_BYTES - message_at;
            copy_overlap(buffer + at, message_at, n,
                         NET_STATE_PLAYERS_AT + sizeof(Player) * BENCH_REMOTE, sizeof(Player),
                         reply + 4);
            copy_overlap(buffer + at, message_at, n, NET_STATE_WEAPONS_AT,
                         sizeof(Weapon) * WEAPON_SLOT_COUNT, reply + 4 + NET_REPLY_WEAPONS_AT);
            at += n;
            payload_left -= n;
            message_at += n;
            if (message_at == NET_STATE_BYTES) {
                message_at = 0;
                if (send(fd, reply, sizeof reply, MSG_NOSIGNAL) != sizeof reply) _exit(0);
            }
        }
    }
    _exit(0);
}

// The busy battle as a network host on the connection `host`, slot 4P played from it.
void start_host_battle(int host) {
    bench_busy_battle();
    g_players[BENCH_REMOTE].remote = 1;
    g_net_mode = 1;
    g_net_handle = host;
}

// The same step as a network host: slot 4P is played from a client on the loopback address.
void BM_HostStepWithExchange(benchmark::State& state) {
    if (net_listen_start(0) != 0) {  // any free port
        state.SkipWithError("cannot listen on the loopback address");
        return;
    }
    const int port = kit_test_net_listen_port();
    const pid_t client = fork();
    if (client == 0) bench_client_process(port);
    int host = -1;
    for (int tries = 0; client > 0 && host == -1 && tries < 200; ++tries) {
        host = net_accept_new();
        if (host == -1) sys_wait_ms(10);
    }
    net_listen_stop();
    if (host == -1) {
        if (client > 0) kill(client, SIGKILL);
        if (client > 0) waitpid(client, nullptr, 0);
        state.SkipWithError("no client on the loopback address");
        return;
    }
    start_host_battle(host);
    run_busy_steps(state);
    g_net_mode = 0;
    net_close(host);
    int status = 0;
    for (int tries = 0; tries < 100 && waitpid(client, &status, WNOHANG) == 0; ++tries) {
        sys_wait_ms(10);
    }
    if (kill(client, 0) == 0) {
        kill(client, SIGKILL);
        waitpid(client, &status, 0);
    }
}
BENCHMARK(BM_HostStepWithExchange)->Repetitions(5)->ReportAggregatesOnly(true);

// The same step as a network host whose client holds still: a connected socket on the
// loopback address that reads nothing. The steps before the timing fill what the
// connection holds, so that every timed step finds the client behind and skips its state.
void BM_HostStepClientPaused(benchmark::State& state) {
    if (net_listen_start(0) != 0) {
        state.SkipWithError("cannot listen on the loopback address");
        return;
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(kit_test_net_listen_port()));
    int host = -1;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        for (int tries = 0; host == -1 && tries < 200; ++tries) {
            host = net_accept_new();
            if (host == -1) sys_wait_ms(10);
        }
    }
    net_listen_stop();
    if (host == -1) {
        if (fd >= 0) close(fd);
        state.SkipWithError("no client on the loopback address");
        return;
    }
    start_host_battle(host);
    // 2 MB offered: far more than the two sockets' buffers and the host's bound take.
    for (int s = 0; s < 120; ++s) step_battle();
    if (net_connection_lost(host) != 0) {
        state.SkipWithError("the connection was lost while the client held still");
    } else {
        state.counters["backlog_bytes"] = net_send_backlog(host);
        run_busy_steps(state);
    }
    g_net_mode = 0;
    close(fd);  // first: the close then has nobody to push its queue to
    net_close(host);
}
BENCHMARK(BM_HostStepClientPaused)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
