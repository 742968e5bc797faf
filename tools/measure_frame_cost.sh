#!/bin/bash
# Measures what the game costs in a real window on this machine: the share of one core
# that the whole game process uses (all its threads, from /proc/<pid>/stat) over 10 s on
# each screen a player goes through: the title, the entry screen with players 3 and 4
# joined, the options screen, the stage select, a battle of players 3 and 4 (on the petal
# stage unless --stage names another, 0-8) and the finish screen after it, with the
# presents per second and the gaps between presents that the game writes to its Log.txt
# every 600 presents. The battle is given a time limit of one minute on the options screen,
# so that it ends by itself and the finish screen follows (about two minutes in all).
#
# It starts a private Xvfb display (unless --display is given), answers the start-up
# question for a 640 x 480 window (or full screen with --fullscreen), plays with xdotool
# and quits with Esc. The game runs in a scratch directory, so the run directory's own
# Log.txt stays as it was.
#
# usage: tools/measure_frame_cost.sh [--fullscreen] [--stage N] [--display :N] [RUN_DIR]
#   RUN_DIR defaults to build/release/run (build it with
#   cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DGF_TESTS=OFF -DGF_BENCH=OFF).
# Needs Xvfb, xdotool and xwininfo.
set -u

FULLSCREEN=0
STAGE=2
DISPLAY_GIVEN=""
RUN_DIR=""
while [ $# -gt 0 ]; do
    case "$1" in
        --fullscreen) FULLSCREEN=1 ;;
        --display) DISPLAY_GIVEN=$2; shift ;;
        --stage) STAGE=$2; shift ;;
        -h | --help) sed -n '2,20p' "$0"; exit 0 ;;
        *) RUN_DIR=$1 ;;
    esac
    shift
done
RUN_DIR=${RUN_DIR:-$(dirname "$0")/../build/release/run}
RUN_DIR=$(cd "$RUN_DIR" 2>/dev/null && pwd) || { echo "no run directory" >&2; exit 2; }
[ -x "$RUN_DIR/glimmerfray" ] || { echo "no game in $RUN_DIR" >&2; exit 2; }
for tool in xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

WORK=$(mktemp -d /tmp/measure_frame_cost.XXXXXX)
XVFB_PID=""
GAME_PID=""
cleanup() {
    [ -n "$GAME_PID" ] && kill "$GAME_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "measure: $*" >&2
    [ -f "$WORK/Log.txt" ] && sed 's/^/  Log.txt: /' "$WORK/Log.txt" >&2
    exit 1
}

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

if [ -n "$DISPLAY_GIVEN" ]; then
    export DISPLAY=$DISPLAY_GIVEN
else
    command -v Xvfb >/dev/null || { echo "Xvfb is not installed" >&2; exit 2; }
    Xvfb -displayfd 9 -screen 0 1280x800x24 -nolisten tcp -noreset 9>"$WORK/display" 2>"$WORK/xvfb.log" &
    XVFB_PID=$!
    wait_for 10 test -s "$WORK/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -1 "$WORK/display")"
fi

# The game's data, seen from the scratch directory where its Log.txt goes.
for entry in "$RUN_DIR"/*; do
    case "$(basename "$entry")" in
        Log.txt | glimmerfray) ;;
        *) ln -s "$entry" "$WORK/" ;;
    esac
done

cd "$WORK" || exit 1
# The renderer is the game's own choice; no sound card is needed.
env -u SDL_VIDEODRIVER -u SDL_RENDER_DRIVER SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
    "$RUN_DIR/glimmerfray" >"$WORK/game.out" 2>&1 &
GAME_PID=$!

top_window() { xwininfo -root -children 2>/dev/null | awk '/^ *0x/ {print $1; exit}'; }
has_top_window() { [ -n "$(top_window)" ]; }
game_window() { xdotool search --name '^Glimmerfray$' 2>/dev/null | head -1; }
has_game_window() { [ -n "$(game_window)" ]; }
# Holds a key long enough for the once-a-frame key poll to see it.
press() {
    xdotool keydown "$1"
    sleep 0.1
    xdotool keyup "$1"
    sleep 0.3
}

wait_for 20 has_top_window || fail "the start-up question did not appear"
xdotool windowfocus --sync "$(top_window)" 2>/dev/null
if [ $FULLSCREEN = 1 ]; then press Return; else press Escape; fi
wait_for 20 has_game_window || fail "the game window did not appear"
sleep 0.5
if [ $FULLSCREEN = 1 ] && [ -z "$DISPLAY_GIVEN" ]; then
    # Xvfb has no window manager to make the window as large as the screen.
    xdotool windowmove "$(game_window)" 0 0 windowsize "$(game_window)" 1280 800
fi
xdotool windowfocus --sync "$(game_window)" 2>/dev/null

cpu_ticks() { awk '{print $14 + $15}' "/proc/$GAME_PID/stat"; }
report_lines() { grep -c 'presents:' "$WORK/Log.txt" 2>/dev/null; }
more_reports_than() { [ "$(report_lines)" -gt "$1" ]; }

# One measurement from one report of the game's to the next (600 presents, 10 s).
measure() {
    local name=$1 before ticks0 t0 ticks1 t1
    before=$(report_lines)
    wait_for 30 more_reports_than "$before" || fail "no report of the presents in Log.txt"
    ticks0=$(cpu_ticks)
    t0=$(date +%s.%N)
    wait_for 30 more_reports_than "$((before + 1))" || fail "no second report in Log.txt"
    ticks1=$(cpu_ticks)
    t1=$(date +%s.%N)
    local cpu
    cpu=$(awk -v a="$ticks0" -v b="$ticks1" -v t0="$t0" -v t1="$t1" -v hz="$(getconf CLK_TCK)" \
        'BEGIN {printf "%.1f%% of a core over %.2f s", 100 * (b - a) / hz / (t1 - t0), t1 - t0}')
    printf '%s: CPU %s\n    %s\n' "$name" "$cpu" \
        "$(grep 'presents:' "$WORK/Log.txt" | tail -1 | sed 's/^[0-9.]*: presents: //')"
}

echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
grep 'renderer' "$WORK/Log.txt" | sed 's/^[0-9.]*: /log:    /'
# Past the title's white flash.
sleep 3
measure title

# Players 3 and 4 join.
press space
press a
press period
sleep 1
measure entry

# The options: a time limit of one minute (the second row, one step right), then back.
press r
sleep 1
measure options
press Down
press Right
press r

# Player 4 goes on; the stage select starts on stage 0.
press period
sleep 1
measure "stage select"
for _ in $(seq 1 "$STAGE"); do press Right; done
press space
BATTLE_START=$(date +%s.%N)
sleep 2
# Both players keep moving and throwing while it is measured.
(
    while kill -0 "$GAME_PID" 2>/dev/null; do
        for keys in "f a" "d a" "Right period" "Left period"; do
            for key in $keys; do xdotool keydown "$key" 2>/dev/null; done
            sleep 0.6
            for key in $keys; do xdotool keyup "$key" 2>/dev/null; done
        done
    done
) &
PLAYER_PID=$!
measure "battle (stage $STAGE)"
kill "$PLAYER_PID" 2>/dev/null
wait "$PLAYER_PID" 2>/dev/null
for key in f d a Right Left period; do xdotool keyup "$key" 2>/dev/null; done

# The minute runs out (3600 steps; the waits at the start and the end, and a few slow frames,
# besides).
sleep "$(awk -v t0="$BATTLE_START" -v now="$(date +%s.%N)" 'BEGIN {
    left = t0 + 68 - now; printf "%.2f", (left > 0 ? left : 0) }')"
measure finish

press Escape
wait_for 10 bash -c "! kill -0 $GAME_PID" || fail "Esc did not end the game"
wait "$GAME_PID"
RC=$?
GAME_PID=""
[ "$RC" = 0 ] || fail "the game ended with exit code $RC"
