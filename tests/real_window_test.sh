#!/bin/bash
# Plays the real program in a real X window on a private Xvfb display with real key
# events: the start-up question answered for a window, the title, players 3 and 4
# joining on the entry screen, the options (time limit 1:00), the stage select and
# into a battle. Screenshots show the title's walker keeping 60 frames a second and
# the battle moving; Esc then ends the program, which must exit with code 0.
#
# usage: real_window_test.sh GAME_BINARY RUN_DIR OUTPUT_DIR
# Exit codes: 0 passed, 1 failed, 77 skipped (no X tools or no game data).
set -u

GAME=$1
RUN_DIR=$2
OUT=${3:-/tmp}
SKIP=77
mkdir -p "$OUT"
LOG="$OUT/real_window.log"
: >"$LOG"

note() { echo "real window: $*" | tee -a "$LOG"; }
fail() {
    note "FAILED: $*"
    exit 1
}

for tool in Xvfb xdotool xwininfo import python3; do
    command -v "$tool" >/dev/null || { note "skipped: $tool is not installed"; exit $SKIP; }
done
if [ ! -d "$RUN_DIR/Stage" ] || [ ! -d "$RUN_DIR/画像" ]; then
    note "skipped: no game data in $RUN_DIR"
    exit $SKIP
fi

XVFB_PID=""
GAME_PID=""
cleanup() {
    if [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; then
        kill "$GAME_PID" 2>/dev/null
        sleep 0.5
        kill -9 "$GAME_PID" 2>/dev/null
    fi
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Polls a command until it succeeds, at most $1 seconds.
wait_for() {
    local seconds=$1
    shift
    local tries=$((seconds * 10))
    while [ $tries -gt 0 ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

# A private display: the first number with no lock whose server comes up.
for n in $(seq 140 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >>"$LOG" 2>&1 &
    XVFB_PID=$!
    if wait_for 10 xwininfo -display ":$n" -root; then
        export DISPLAY=":$n"
        break
    fi
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
done
[ -n "$XVFB_PID" ] || fail "no Xvfb display could be started"
note "display $DISPLAY"

top_windows() { xwininfo -root -children 2>/dev/null | grep -c '^ *0x'; }
has_top_window() { [ "$(top_windows)" -gt 0 ]; }
game_window() { xdotool search --name '^Glimmerfray$' 2>/dev/null | head -1; }
has_game_window() { [ -n "$(game_window)" ]; }

# Holds a key long enough for the once-a-frame poll to see it.
press() {
    xdotool keydown "$1"
    sleep 0.1
    xdotool keyup "$1"
    sleep 0.35
}

shot_time() { date +%s.%N; }
# Screenshot of the game window as PPM; prints the time it was taken.
shot() {
    local before after
    before=$(shot_time)
    import -window "$WINDOW" -depth 8 "$OUT/$1.ppm" 2>>"$LOG" || fail "screenshot $1"
    after=$(shot_time)
    python3 -c "print(($before + $after) / 2)"
}

cd "$RUN_DIR" || fail "no run directory"
# A real X window, drawn by SDL's software renderer (no GL under Xvfb), no sound card.
# X and D-Bus leave blocks behind in libraries unloaded by exit that no suppression can
# name; the headless tests check the game's own leaks.
unset SDL_VIDEODRIVER
SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
    "$GAME" >>"$LOG" 2>&1 &
GAME_PID=$!

# The start-up question comes first, before the game's window: Escape answers No.
wait_for 20 has_top_window || fail "the start-up question did not appear"
BOX=$(xwininfo -root -children | grep '^ *0x' | head -1 | awk '{print $1}')
note "start-up question in window $BOX"
xdotool windowfocus --sync "$BOX" 2>>"$LOG"
press Escape

wait_for 20 has_game_window || fail "the game window did not appear"
WINDOW=$(game_window)
sleep 0.5
xdotool windowfocus --sync "$WINDOW" 2>>"$LOG"
read -r W H < <(xdotool getwindowgeometry "$WINDOW" | awk '/Geometry/ {split($2, s, "x"); print s[1], s[2]}')
note "game window $WINDOW ${W}x$H"
[ "$W" = 640 ] && [ "$H" = 480 ] || fail "window mode should give 640 x 480, not ${W}x$H"

# Past the intro flash; the walker then walks one pixel a frame.
sleep 2.5
T_A=$(shot title_a)
sleep 4
T_B=$(shot title_b)
sleep 0.5
shot title_c >/dev/null

press space
press a
press period
press r
press Down
press Right
shot options >/dev/null
press r
press period
shot stage_select_a >/dev/null
sleep 0.5
shot stage_select_b >/dev/null
press space
sleep 1.5
shot battle_a >/dev/null
sleep 0.5
shot battle_b >/dev/null

python3 - "$OUT" "$T_A" "$T_B" <<'PY' 2>&1 | tee -a "$LOG"
import sys

out, t_a, t_b = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])

def load(name):
    with open(f"{out}/{name}.ppm", "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:  # magic, width, height, maxval, with comments skipped
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6", fields[0]
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:]
    if int(fields[3]) > 255:  # two bytes a sample: keep the high ones
        pixels = pixels[0::2]
    return w, h, pixels

def differs(a, b, x, y, w):
    i = 3 * (y * w + x)
    return abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2]) > 30

def changed_pixels(a_name, b_name):
    w, h, a = load(a_name)
    _, _, b = load(b_name)
    return sum(differs(a, b, x, y, w) for y in range(0, h, 2) for x in range(0, w, 2))

ok = True
w, h, a = load("title_a")
_, _, b = load("title_b")
_, _, c = load("title_c")
rows = range(236, 275)  # the walker's band
col_ab = [sum(differs(a, b, x, y, w) for y in rows) for x in range(w)]
col_bc = [sum(differs(b, c, x, y, w) for y in rows) for x in range(w)]
clusters, start = [], None
for x in range(w + 1):
    on = x < w and col_ab[x] > 2
    if on and start is None:
        start = x
    if not on and start is not None:
        if not clusters or start - clusters[-1][1] > 6:
            clusters.append([start, x])
        else:
            clusters[-1][1] = x
        start = None
clusters = [cl for cl in clusters if cl[1] - cl[0] >= 8]
if len(clusters) != 2:
    print(f"walker not found twice in the title shots: {clusters}")
    ok = False
else:
    def centre(cl):
        xs = range(cl[0], cl[1])
        return sum(x * col_ab[x] for x in xs) / sum(col_ab[x] for x in xs)
    # The later position is the one that moved on again by the third shot.
    moved = [sum(col_bc[x] for x in range(cl[0], cl[1])) for cl in clusters]
    later = 0 if moved[0] > moved[1] else 1
    shift = (centre(clusters[later]) - centre(clusters[1 - later])) % 705
    fps = shift / (t_b - t_a)
    print(f"walker moved {shift:.0f} px in {t_b - t_a:.2f} s: {fps:.1f} frames a second")
    if not 55 <= fps <= 65:
        print("the frame rate is not 60 a second")
        ok = False

still = changed_pixels("stage_select_a", "stage_select_b")
moving = changed_pixels("battle_a", "battle_b")
lit = changed_pixels("stage_select_b", "battle_a")
print(f"stage select changed {still} px, battle changed {moving} px, battle vs select {lit} px")
if still > 20:
    print("the stage select should stand still")
    ok = False
if moving < 20 or lit < 1000:
    print("the battle is not moving")
    ok = False
sys.exit(0 if ok else 1)
PY
[ "${PIPESTATUS[0]}" = 0 ] || fail "screenshots"

press Escape
for _ in $(seq 1 100); do
    kill -0 "$GAME_PID" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$GAME_PID" 2>/dev/null && fail "Esc did not end the program"
wait "$GAME_PID"
RC=$?
GAME_PID=""
[ "$RC" = 0 ] || fail "exit code $RC"
note "passed"
