#!/bin/bash
# Plays the real program in a real X window on a private Xvfb display with real key
# events: the start-up question answered for a window, the title, the options (time limit
# 1:00), players 3 and 4 joining on the entry screen, the stage select and into a battle.
# Screenshots show the title's walker walking, each menu step taken and the battle moving;
# Log.txt shows the presents paced to deadlines 60 a second apart and never coming
# faster; Esc then ends the program, which must exit with code 0.
#
# The rate is judged by the deadlines the game set, not by the rate it kept: a starved
# machine may deliver fewer frames, which is for the benchmarks and
# tools/measure_frame_cost.sh to measure.
#
# usage: real_window_test.sh GAME_BINARY RUN_DIR OUTPUT_DIR
# Exit codes: 0 passed, 1 failed, 77 skipped (no X tools, no game data, or an X server
# without the Japanese core fonts that the start-up question needs).
#
# Every wait is on what the test needs to see, bounded in time: a loaded machine makes
# it slower, not wrong. The game reads its keys once a frame and does not see a press
# that begins and ends between two reads, which a starved game's frame gaps of half a
# second allow: each menu step is confirmed by what the window shows and pressed again
# when the game did not take it.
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

for tool in Xvfb xdotool xwininfo xlsfonts import python3; do
    command -v "$tool" >/dev/null || { note "skipped: $tool is not installed"; exit $SKIP; }
done
if [ ! -d "$RUN_DIR/Stage" ] || [ ! -d "$RUN_DIR/画像" ]; then
    note "skipped: no game data in $RUN_DIR"
    exit $SKIP
fi

XVFB_PID=""
GAME_PID=""
cleanup() {
    [ -z "${SCREENS_PID:-}" ] || kill "$SCREENS_PID" 2>/dev/null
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

# A private display: the server picks a free number and writes it, then a newline, to a
# file (a pipe closed too early would end it). Without -noreset it would reset when the
# last X tool leaves and refuse the game if it connected just then.
: >"$OUT/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$OUT/display" >>"$LOG" 2>&1 &
XVFB_PID=$!
display_named() { [ "$(wc -l <"$OUT/display")" -ge 1 ]; }
wait_for 30 display_named || fail "Xvfb named no display (it $(kill -0 $XVFB_PID 2>/dev/null && echo runs || echo ended))"
export DISPLAY=":$(head -1 "$OUT/display")"
wait_for 20 xwininfo -root || fail "the X server on $DISPLAY does not answer"
note "display $DISPLAY"
if [ -z "$(xlsfonts '*-jisx0208.1983-*' 2>/dev/null)" ]; then
    note "skipped: the X server has no Japanese core font for the start-up question"
    exit $SKIP
fi

top_windows() { xwininfo -root -children 2>/dev/null | grep -c '^ *0x'; }
has_top_window() { [ "$(top_windows)" -gt 0 ]; }
game_window() { xdotool search --name '^Glimmerfray$' 2>/dev/null | head -1; }
has_game_window() { [ -n "$(game_window)" ]; }

# Holds a key long enough for the once-a-frame poll of a game at full speed to see it, and
# shorter than the 10 frames after which a held direction acts again. One xdotool process
# holds it: a second one may take longer to start than the hold on a loaded machine.
KEY_HOLD=0.1
press() {
    xdotool keydown "$1" sleep "$KEY_HOLD" keyup "$1"
    sleep 0.35
}

# Screenshot of the game window as PPM; prints the times before and after it was taken
# (import may take seconds on a loaded machine, and the picture is from somewhere between).
shot() {
    local before after
    before=$(date +%s.%N)
    import -window "$WINDOW" -depth 8 "$OUT/$1.ppm" 2>>"$LOG" || fail "screenshot $1"
    after=$(date +%s.%N)
    echo "shot $1 from $before to $after" >>"$LOG"
    echo "$before $after"
}

# The game's own run directory (its data linked in), so that Log.txt is this run's.
GAME_DIR="$OUT/run"
rm -rf "$GAME_DIR"
mkdir -p "$GAME_DIR" || fail "no run directory"
for entry in "$RUN_DIR"/*; do
    [ "$(basename "$entry")" = Log.txt ] || ln -s "$entry" "$GAME_DIR/" || fail "linking $entry"
done
cd "$GAME_DIR" || fail "no run directory"
# A real X window, drawn by SDL's software renderer (no GL under Xvfb), no sound card.
# X and D-Bus leave blocks behind in libraries unloaded by exit that no suppression can
# name; the headless tests check the game's own leaks.
unset SDL_VIDEODRIVER
SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
    "$GAME" >>"$LOG" 2>&1 &
GAME_PID=$!

# What the shots must show, read from the PPM files that import writes.
# usage: shots.py title OUT A_BEFORE A_AFTER B_BEFORE B_AFTER | still OUT A B
#        | battle OUT SELECT A B | screens OUT
# Exit codes: 0 seen, 2 not (yet) seen, 1 wrong. screens reads shots' names, one a line,
# and answers each with a line that says what the shot shows.
cat >"$OUT/shots.py" <<'PY'
import sys

mode, out = sys.argv[1], sys.argv[2]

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

# Pixels compared at once as bytes: only the runs that differ are looked into pixel by
# pixel, which spares the slow loop on a loaded machine (most of a picture stays).
RUN = 16

def differing(a, b, y, w, step=1):
    """The x of every step-th pixel of row y that differs."""
    base, xs = 3 * y * w, []
    for x0 in range(0, w, RUN):
        x1 = min(x0 + RUN, w)
        if a[base + 3 * x0:base + 3 * x1] != b[base + 3 * x0:base + 3 * x1]:
            xs.extend(x for x in range(x0, x1, step) if differs(a, b, x, y, w))
    return xs

def changed_pixels(a_name, b_name, enough):
    """Pixels of every second row and column that differ, counted up to `enough`."""
    w, h, a = load(a_name)
    _, _, b = load(b_name)
    changed = 0
    for y in range(0, h, 2):
        changed += len(differing(a, b, y, w, 2))
        if changed >= enough:
            break
    return changed

def title(t_a, t_b):
    w, h, a = load("title_a")
    _, _, b = load("title_b")
    _, _, c = load("title_c")
    col_ab, col_bc = [0] * w, [0] * w
    for y in range(236, 275):  # the walker's band
        for x in differing(a, b, y, w):
            col_ab[x] += 1
        for x in differing(b, c, y, w):
            col_bc[x] += 1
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
        return 2

    def centre(cl):
        xs = range(cl[0], cl[1])
        return sum(x * col_ab[x] for x in xs) / sum(col_ab[x] for x in xs)

    # The later position is the one that moved on again by the third shot.
    moved = [sum(col_bc[x] for x in range(cl[0], cl[1])) for cl in clusters]
    later = 0 if moved[0] > moved[1] else 1
    shift = (centre(clusters[later]) - centre(clusters[1 - later])) % 705
    # Each shot is from somewhere between its two times, so the shift over the longest time
    # they can be apart says roughly how fast the walker went. It is printed, not judged: a
    # starved X server may still hold frames the game showed before the first shot, and the
    # pacing itself is judged from Log.txt below.
    longest, shortest = t_b[1] - t_a[0], t_b[0] - t_a[1]
    if longest > 10:  # the walker may have gone round once more
        print(f"the title shots are up to {longest:.1f} s apart")
        return 2
    low = shift / longest
    print(f"walker moved {shift:.0f} px in {max(shortest, 0):.2f} to {longest:.2f} s: "
          f"at least {low:.1f} frames a second")
    return 0

def still(a_name, b_name):
    changed = changed_pixels(a_name, b_name, 21)
    print(f"stage select changed {changed} px")
    return 0 if changed <= 20 else 2

def battle(select, a_name, b_name):
    moving = changed_pixels(a_name, b_name, 20)
    lit = changed_pixels(select, a_name, 1000)
    print(f"battle changed {moving} px, battle vs select {lit} px (counted up to 20 and 1000)")
    return 0 if moving >= 20 and lit >= 1000 else 2

def screen(name):
    """Which menu a shot shows, told by what only that screen draws where it draws it."""
    w, h, p = load(name)

    def pixels(x0, x1, y0, y1):
        for y in range(y0, y1):
            row = p[3 * (y * w + x0):3 * (y * w + x1)]
            for i in range(0, len(row), 3):
                yield row[i], row[i + 1], row[i + 2]

    def count(x0, x1, y0, y1, test):
        return sum(1 for c in pixels(x0, x1, y0, y1) if test(*c))

    def brightest(x0, x1, y0, y1):
        return max(max(p[3 * (y * w + x0):3 * (y * w + x1)]) for y in range(y0, y1))

    yellow = lambda r, g, b: r >= 235 and g >= 235 and 70 <= b <= 130
    white = lambda r, g, b: min(r, g, b) >= 235
    grey = lambda r, g, b: max(abs(r - 200), abs(g - 200), abs(b - 200)) <= 8
    light = lambda r, g, b: min(r, g, b) >= 180
    # Options: the first cell of the lives bar is yellow (at x 218 or 238, as its row is
    # under the cursor or not); the label of the row under the cursor starts 20 pixels left
    # of the others, at x 60; the time limit's bar has a yellow cell for each minute, 31
    # pixels of every row of it besides the outlines.
    if count(240, 250, 140, 160, yellow) >= 150:
        rows = [r for r in range(3) if count(60, 78, 150 + 50 * r, 170 + 50 * r, light) >= 20]
        cursor = rows[0] if len(rows) == 1 else "?"
        minutes = round((count(0, w, 195, 206, yellow) / 11 + 1) / 31)
        return f"options cursor={cursor} time={minutes}"
    # Entry: under the title picture dimmed to 150 of 255, the tag of each player's row,
    # "1P" to "4P" at (100, 140 + 50 i), is white once he has joined, else grey (200).
    joined = ""
    for i in range(4):
        box = (100, 130, 140 + 50 * i, 160 + 50 * i)
        lit, dim = count(*box, white), count(*box, grey)
        joined += "1" if lit >= 15 and dim < 10 else "0" if dim >= 15 and lit < 10 else "?"
    band = (0, w, 395, 416)  # no text or picture of the menus there
    if "?" not in joined and brightest(*band) <= 160:
        return f"entry joined={joined}"
    # Stage select: the title picture dimmed to 50 of 255 under the cards, and two lines of
    # white text under them.
    if brightest(*band) <= 60 and count(128, 400, 420, 460, white) >= 100:
        return "select"
    return "other"

if mode == "screens":
    for line in sys.stdin:
        print(screen(line.strip()), flush=True)
    sys.exit(0)
if mode == "title":
    sys.exit(title([float(t) for t in sys.argv[3:5]], [float(t) for t in sys.argv[5:7]]))
if mode == "still":
    sys.exit(still(sys.argv[3], sys.argv[4]))
sys.exit(battle(sys.argv[3], sys.argv[4], sys.argv[5]))
PY
# Runs a check of the shots, shows what it says and prints its exit code.
check_shots() {
    local mode=$1 said rc
    shift
    # Isolated and without site packages: Python's start-up alone takes seconds when
    # the machine is busy.
    said=$(python3 -I -S "$OUT/shots.py" "$mode" "$OUT" "$@" 2>&1)
    rc=$?
    printf 'real window: %s\n' "$said" | tee -a "$LOG" >&2
    echo $rc
}
seconds() { date +%s; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# What the window shows, from a shot: "entry joined=0011" (players 1 to 4), "options
# cursor=1 time=1" (the row under the cursor and the minutes of the time limit), "select"
# or "other". One Python process reads every shot: its start-up alone takes seconds on a
# starved machine, and the menu steps look at the window many times.
coproc SCREENS { exec python3 -I -S "$OUT/shots.py" screens "$OUT" 2>>"$LOG"; }
screen_state() {
    local state=""
    echo "$1" >&"${SCREENS[1]}" && read -r -t 60 state <&"${SCREENS[0]}"
    echo "$state"
}

# A press the game has taken shows within a few of its frames; only after this long without
# the step shown is the key pressed again (a starved game's frames come half a second
# apart, and the X server is starved too).
PRESS_SETTLE_MS=3000
STEP_SECONDS=60
# Presses keys until the window shows what a step wants, at most STEP_SECONDS. The step's
# function is given what the window shows and names the key that brings it closer, "shown"
# once it shows what the step wants, or nothing where it shows no screen the step knows
# (yet). The key is chosen anew from the screen before every press, so a press that the
# game took late is not doubled blindly, and each key is one whose second press, taken
# late, is harmless or undone by the next choice.
# usage: menu_step NAME FUNCTION
menu_step() {
    local name=$1 next=$2 state key last_key="" presses=0 last_press=0 start end
    start=$(now_ms)
    end=$(($(seconds) + STEP_SECONDS))
    while :; do
        shot "$name" >/dev/null
        state=$(screen_state "$name")
        key=$("$next" "$state")
        if [ "$key" = shown ]; then
            note "$name: $state after $presses presses in $(($(now_ms) - start)) ms"
            return
        fi
        [ "$(seconds)" -lt $end ] || fail "$name: the window shows ${state:-nothing} after $presses presses"
        if [ -n "$key" ] && [ "$(now_ms)" -ge $((last_press + PRESS_SETTLE_MS)) ]; then
            [ "$key" != "$last_key" ] || note "$name: the window still shows $state: $key again"
            press "$key"
            last_key=$key
            presses=$((presses + 1))
            last_press=$(now_ms)
        fi
    done
}

# The menu steps. Space does nothing on the entry screen; R goes back and forth between
# the entry and options screens and is pressed only on the one the step leaves; a
# direction that acted twice is turned back; a join input pressed again by a player who
# has joined does nothing while fewer than two have joined and goes on to the stage select
# once two have, where no join input is read.
to_entry() {
    case $1 in
        entry*) echo shown ;;
        other) echo space ;;  # the title
    esac
}
to_options() {
    case $1 in
        options*) echo shown ;;
        entry*) echo r ;;
    esac
}
to_time_limit_1() {
    case $1 in
        "options cursor=0 "*) echo Down ;;
        "options cursor=2 "*) echo Up ;;
        "options cursor=1 time=0") echo Right ;;
        "options cursor=1 time=1") echo shown ;;
        "options cursor=1 "*) echo Left ;;
    esac
}
back_to_entry() {
    case $1 in
        entry*) echo shown ;;
        options*) echo r ;;
    esac
}
join_player_3() {
    case $1 in
        entry\ joined=??1?) echo shown ;;
        entry*) echo a ;;
    esac
}
join_player_4() {
    case $1 in
        entry\ joined=??11 | select) echo shown ;;
        entry\ joined=??1?) echo period ;;
    esac
}
to_stage_select() {
    case $1 in
        select) echo shown ;;
        entry\ joined=??11) echo period ;;
    esac
}

# The start-up question comes first, before the game's window: Escape answers No. The box
# may be listed before it takes keys, so Escape is pressed again while the box stays.
wait_for 20 has_top_window || fail "the start-up question did not appear"
BOX=$(xwininfo -root -children | grep '^ *0x' | head -1 | awk '{print $1}')
note "start-up question in window $BOX"
box_answered() { has_game_window || ! xwininfo -id "$BOX" >/dev/null 2>&1; }
ANSWERED=0
for _ in 1 2 3 4 5; do
    if timeout 10 xdotool windowfocus --sync "$BOX" 2>>"$LOG"; then
        press Escape
    fi
    if wait_for 4 box_answered; then
        ANSWERED=1
        break
    fi
done
[ $ANSWERED = 1 ] || fail "Escape did not answer the start-up question"

wait_for 20 has_game_window || fail "the game window did not appear"
WINDOW=$(game_window)
# Focus fails until the window is mapped.
wait_for 20 timeout 10 xdotool windowfocus --sync "$WINDOW" || fail "the game window takes no focus"
read -r W H < <(xdotool getwindowgeometry "$WINDOW" | awk '/Geometry/ {split($2, s, "x"); print s[1], s[2]}')
note "game window $WINDOW ${W}x$H"
[ "$W" = 640 ] && [ "$H" = 480 ] || fail "window mode should give 640 x 480, not ${W}x$H"

# The walker walks one pixel a frame once the intro flash is over. Two shots 2 s apart
# must find it in two places, and a third tells which place is the later one. Where it is
# off the picture's edge in one of them or the flash is still on, a new pair is taken.
# The first sleep only spares a pair during the flash.
sleep 2
END=$(($(seconds) + 60))
while :; do
    T_A=$(shot title_a)
    sleep 2
    T_B=$(shot title_b)
    sleep 0.5
    shot title_c >/dev/null
    # shellcheck disable=SC2086 # two times each
    RESULT=$(check_shots title $T_A $T_B)
    [ "$RESULT" = 2 ] && [ "$(seconds)" -lt $END ] || break
done
[ "$RESULT" = 0 ] || fail "title shots"

menu_step entry to_entry
menu_step options to_options
menu_step options to_time_limit_1
menu_step entry back_to_entry
menu_step entry join_player_3
menu_step entry join_player_4
menu_step stage_select_a to_stage_select

# The stage select stands still once it is drawn (the step's last shot is the first).
END=$(($(seconds) + 60))
while :; do
    sleep 0.5
    shot stage_select_b >/dev/null
    RESULT=$(check_shots still stage_select_a stage_select_b)
    [ "$RESULT" = 2 ] && [ "$(seconds)" -lt $END ] || break
    mv "$OUT/stage_select_b.ppm" "$OUT/stage_select_a.ppm"
done
[ "$RESULT" = 0 ] || fail "the stage select should stand still"

# The battle differs from the stage select and moves. Space is pressed again while the
# latest shot shows the stage select: the battle reads no Space, and the battle start (its
# 600 ms pause, the battle tune loaded) keeps the stage select shown for seconds on a
# starved machine.
END=$(($(seconds) + 60))
LAST_PRESS=0
while :; do
    if [ "$(now_ms)" -ge $((LAST_PRESS + PRESS_SETTLE_MS)) ] &&
        { [ "$LAST_PRESS" = 0 ] || [ "$(screen_state battle_b)" = select ]; }; then
        [ "$LAST_PRESS" = 0 ] || note "battle: the window shows the stage select: space again"
        press space
        LAST_PRESS=$(now_ms)
    fi
    shot battle_a >/dev/null
    sleep 0.5
    shot battle_b >/dev/null
    RESULT=$(check_shots battle stage_select_b battle_a battle_b)
    [ "$RESULT" = 2 ] && [ "$(seconds)" -lt $END ] || break
done
[ "$RESULT" = 0 ] || fail "the battle is not moving"

# Every 600 presents Log.txt reports them and the deadlines the pacer set for them. The
# deadlines must step by sixtieths of a second, and the presents never come faster than
# that (however fewer a busy machine lets through).
pacing_lines() { grep -a 'presents: .*deadlines asked' Log.txt; }
paced_on_grid() { pacing_lines | grep -v -q '(0 steps on the grid'; }
wait_for 60 paced_on_grid || fail "Log.txt reports no presents paced on a grid: $(pacing_lines)"
pacing_lines >>"$LOG"
python3 -I -S - Log.txt <<'PY' >>"$LOG" 2>&1 || fail "pacing: $(tail -2 "$LOG")"
import re, sys

bad = False
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    delivered = re.search(r"presents: \d+ in [0-9.]+ s \(([0-9.]+) a second\)", line)
    asked = re.search(r"deadlines asked ([0-9.]+) a second \((\d+) steps", line)
    if not delivered or not asked:
        continue
    if float(delivered[1]) > 60.5:
        print(f"real window: presents came {delivered[1]} a second")
        bad = True
    if int(asked[2]) > 0 and abs(float(asked[1]) - 60) > 0.1:
        print(f"real window: deadlines asked {asked[1]} a second")
        bad = True
sys.exit(1 if bad else 0)
PY
note "paced to 60 a second: $(pacing_lines | tail -1 | sed 's/.*; deadlines/deadlines/')"

# A starved game may read no key state while Esc is held: Esc is pressed again while
# the program runs.
game_ended() { ! kill -0 "$GAME_PID" 2>/dev/null; }
END=$(($(seconds) + STEP_SECONDS))
while [ "$(seconds)" -lt $END ]; do
    press Escape
    wait_for $((PRESS_SETTLE_MS / 1000)) game_ended && break
done
game_ended || fail "Esc did not end the program"
wait "$GAME_PID"
RC=$?
GAME_PID=""
[ "$RC" = 0 ] || fail "exit code $RC"
note "passed"
