#!/bin/bash
# Measures what the network waits cost while nothing happens: the share of one core that
# the waiting game process uses (from /proc/<pid>/stat over a few seconds) in
#   1. the host's wait for a peer (the listen scene, nobody connects),
#   2. the host's wait for a greeting (a raw connection that stays silent),
#   3. the client's wait for the start greeting (greeted; the host stays on its title).
# It runs the scripted copy of the game, glimmerfray_net_peer, on 127.0.0.1 with the
# dummy video and audio drivers, so it needs no display.
#
# usage: tools/measure_wait_cost.sh [BUILD_DIR] [SECONDS]
#   BUILD_DIR defaults to build/release (build it with
#   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DGF_TESTS=ON -DGF_BENCH=OFF &&
#   cmake --build build/release --target glimmerfray_net_peer); SECONDS defaults to 5.
set -u

BUILD_DIR=${1:-$(dirname "$0")/../build/release}
SECONDS_MEASURED=${2:-5}
BUILD_DIR=$(cd "$BUILD_DIR" 2>/dev/null && pwd) || { echo "no build directory" >&2; exit 2; }
PEER=$(find "$BUILD_DIR" -name glimmerfray_net_peer -type f -perm -u+x | head -1)
[ -n "$PEER" ] || { echo "no glimmerfray_net_peer in $BUILD_DIR" >&2; exit 2; }
RUN_DIR=$BUILD_DIR/run

WORK=$(mktemp -d /tmp/measure_wait_cost.XXXXXX)
PIDS=()
cleanup() {
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
    exec 3<&- 2>/dev/null
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software

# Polls a command until it succeeds, at most $1 seconds.
wait_for() {
    local tries=$(($1 * 20))
    shift
    while [ $tries -gt 0 ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
        tries=$((tries - 1))
    done
    return 1
}

# Starts a peer with a script in its own directory; PEER_PID names it.
start_peer() {
    local name=$1 port=$2 script=$3
    mkdir -p "$WORK/$name"
    printf '%s\n' "$script" >"$WORK/$name/script.peer"
    (cd "$WORK/$name" && exec "$PEER" --script script.peer --dir "$RUN_DIR" --port "$port" \
        --sync "$WORK" --limit 120 >"$WORK/$name/out.txt" 2>&1) &
    PEER_PID=$!
    PIDS+=("$PEER_PID")
}

# Whether something listens on the port, seen without connecting to it.
port_open() { ss -Hltn "sport = :$1" | grep -q LISTEN; }

# The CPU share of a process over SECONDS_MEASURED seconds.
measure() {
    local name=$1 pid=$2 ticks0 ticks1 t0 t1
    ticks0=$(awk '{print $14 + $15}' "/proc/$pid/stat") || { echo "$name: no process" >&2; return 1; }
    t0=$(date +%s.%N)
    sleep "$SECONDS_MEASURED"
    ticks1=$(awk '{print $14 + $15}' "/proc/$pid/stat") || { echo "$name: the process ended" >&2; return 1; }
    t1=$(date +%s.%N)
    awk -v n="$name" -v a="$ticks0" -v b="$ticks1" -v t0="$t0" -v t1="$t1" \
        -v hz="$(getconf CLK_TCK)" \
        'BEGIN {printf "%-42s %5.1f%% of a core over %.2f s\n", n ":", 100 * (b - a) / hz / (t1 - t0), t1 - t0}'
}

echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
PORT=$("$PEER" --free-port) || exit 1

# 1 and 2: one host in its listen scene.
start_peer host "$PORT" $'scene net_listen\npass'
HOST=$PEER_PID
wait_for 20 port_open "$PORT" || { echo "the host did not listen" >&2; cat "$WORK/host/out.txt" >&2; exit 1; }
sleep 1
measure "host, waiting for a peer" "$HOST"
# A connection that says nothing. The host gives such a connection up after a few seconds;
# a fresh one then takes its place so that the whole measurement is the greeting wait.
(
    while :; do
        exec 3<>"/dev/tcp/127.0.0.1/$PORT" || exit 0
        sleep 2.5
        exec 3<&-
    done
) 2>/dev/null &
PIDS+=("$!")
sleep 0.5
measure "host, waiting for a silent peer's greeting" "$HOST"
for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
wait 2>/dev/null
PIDS=()

# 3: a host that greets and stays on its title, and a client waiting for the battle.
PORT=$("$PEER" --free-port) || exit 1
start_peer host2 "$PORT" $'scene net_listen\npass\nexpect scene == title\nmark greeted\npass 100000'
wait_for 20 port_open "$PORT" || { echo "the host did not listen" >&2; exit 1; }
start_peer client "$PORT" $'scene net_connect\nkey z down\npass\nkey z up\ntype 127\ntype 0\ntype 0\ntype 1\npass'
CLIENT=$PEER_PID
wait_for 20 test -e "$WORK/greeted" || { echo "no greetings" >&2; cat "$WORK/host2/out.txt" "$WORK/client/out.txt" >&2; exit 1; }
sleep 1
measure "client, waiting for the start greeting" "$CLIENT"
