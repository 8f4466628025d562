# Shared by the real-window tests (sourced, not run: CTest runs only *.sh).
#
# Every process a test starts is recorded in KW_PIDS and ended by process id
# on every way out; each wait is bounded so a test never hangs.

KW_PIDS=()
KW_TMP=""
KW_FAILED=0

kw_cleanup() {
    local pid
    for pid in "${KW_PIDS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${KW_PIDS[@]}"; do
        # Give each a moment, then make sure; wait reaps it so no zombie stays.
        for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    KW_PIDS=()
    if [ -n "$KW_TMP" ] && [ -d "$KW_TMP" ]; then rm -rf "$KW_TMP"; fi
}
trap kw_cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

kw_fail() {
    echo "FAIL: $*" >&2
    if [ -n "${DISPLAY:-}" ]; then
        echo "--- display $DISPLAY: lock $(tr -d ' \n' 2>/dev/null <"/tmp/.X${DISPLAY#:}-lock"), server pids ${KW_PIDS[*]}" >&2
    fi
    if [ -n "$KW_STDERR" ] && [ -s "$KW_STDERR" ]; then
        echo "--- kachelwerk standard error:" >&2
        head -c 4000 "$KW_STDERR" >&2
    fi
    exit 1
}

kw_forget_pid() {
    local keep=() pid
    for pid in "${KW_PIDS[@]}"; do [ "$pid" = "$1" ] || keep+=("$pid"); done
    KW_PIDS=("${keep[@]}")
}

# kw_start_xvfb WIDTH HEIGHT: an X server of its own on a free display
# number; sets DISPLAY.
kw_start_xvfb() {
    local w=$1 h=$2 i n pid
    command -v Xvfb >/dev/null || kw_fail "Xvfb is not installed"
    command -v xdpyinfo >/dev/null || kw_fail "xdpyinfo is not installed"
    # Tests run in parallel, and a number just given up may still be in the
    # hands of a server that is shutting down: start at a random number.
    local first=$(( RANDOM % 110 ))
    for i in $(seq 0 109); do
        n=$(( 90 + (first + i) % 110 ))
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        # -noreset: by default the server resets when its last client leaves,
        # and a program connecting in that moment is turned away.
        Xvfb ":$n" -screen 0 "${w}x${h}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
        pid=$!
        KW_PIDS+=("$pid")
        for _ in $(seq 1 100); do
            if ! kill -0 "$pid" 2>/dev/null; then break; fi
            # The server answering must be ours: the lock file holds its pid.
            if [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" = "$pid" ] && [ -S "/tmp/.X11-unix/X$n" ] &&
                xdpyinfo -display ":$n" >/dev/null 2>&1; then
                export DISPLAY=":$n"
                return 0
            fi
            sleep 0.1
        done
        # Lost the number to a parallel test, or too slow: try the next one.
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        kw_forget_pid "$pid"
    done
    kw_fail "no free display number for Xvfb"
}

# kw_program_copy BIN: a copy of the program folder in a temp dir, so that
# parallel tests keep their screenshots apart; sets KW_DIR.
kw_program_copy() {
    local bin=$1 exe=$2 d
    KW_TMP=$(mktemp -d "${TMPDIR:-/tmp}/kw-e2e.XXXXXX") || kw_fail "mktemp"
    KW_DIR="$KW_TMP/program"
    mkdir -p "$KW_DIR"
    cp "$exe" "$KW_DIR/" || kw_fail "cannot copy $exe"
    # The data folders are the folders beside the programs.
    for d in "$bin"/*/; do
        [ -d "$d" ] && cp -r "$d" "$KW_DIR/"
    done
    KW_EXE="$KW_DIR/$(basename "$exe")"
    KW_STDERR="$KW_TMP/stderr.txt"
    # The user's own folder is the test's too: nothing from the machine's
    # ~/.local/share/kachelwerk is read.
    export XDG_DATA_HOME="$KW_TMP/user"
}

# kw_start: starts the copied program; sets KW_PID.
kw_start() {
    "$KW_EXE" >"$KW_TMP/stdout.txt" 2>"$KW_STDERR" &
    KW_PID=$!
    KW_PIDS+=("$KW_PID")
}

# kw_running: the program has not ended yet.
kw_running() { kill -0 "$KW_PID" 2>/dev/null; }

# kw_wait_window SECONDS: waits for the program's window; fails when the
# program ends first or reports a start-up error.
kw_wait_window() {
    local tries=$(( $1 * 10 )) id
    for _ in $(seq 1 "$tries"); do
        kw_running || kw_fail "kachelwerk ended before its window appeared"
        grep -q '^Fehler: ' "$KW_STDERR" 2>/dev/null && kw_fail "kachelwerk reported a start-up error"
        id=$(xdotool search --name '^Kachelwerk$' 2>/dev/null | head -n 1)
        if [ -n "$id" ]; then
            KW_WINDOW=$id
            return 0
        fi
        sleep 0.1
    done
    kw_fail "no Kachelwerk window after $1 s"
}

# kw_settle SECONDS: lets start-up finish loading after the window is open;
# fails early on a start-up error.
kw_settle() {
    local tries=$(( $1 * 10 ))
    for _ in $(seq 1 "$tries"); do
        kw_running || kw_fail "kachelwerk ended during start-up"
        grep -q '^Fehler: ' "$KW_STDERR" 2>/dev/null && kw_fail "kachelwerk reported a start-up error"
        sleep 0.1
    done
}

# kw_hold KEY SECONDS: holds a key long enough for several frames to see it.
# kw_open WIDTH HEIGHT: an X server of that size with the program started on
# it, its window up and two seconds of start-up behind it.
kw_open() {
    kw_start_xvfb "$1" "$2"
    kw_start
    kw_wait_window 20
    kw_settle 2
}

kw_hold() {
    xdotool keydown "$1" || kw_fail "xdotool keydown $1"
    sleep "$2"
    xdotool keyup "$1" || kw_fail "xdotool keyup $1"
}

# kw_wait_exit SECONDS: waits for the program to end; sets KW_STATUS.
kw_wait_exit() {
    local tries=$(( $1 * 10 ))
    for _ in $(seq 1 "$tries"); do
        if ! kw_running; then
            wait "$KW_PID"
            KW_STATUS=$?
            kw_forget_pid "$KW_PID"
            return 0
        fi
        sleep 0.1
    done
    kw_fail "kachelwerk still running after $1 s"
}

# kw_screenshot_of PROBE SECONDS: waits until ScreenShot.bmp in the program
# folder reads as a whole BMP; prints its "WIDTH HEIGHT BITS".
kw_screenshot_info() {
    local probe=$1 tries=$(( $2 * 10 )) info
    for _ in $(seq 1 "$tries"); do
        if [ -f "$KW_DIR/ScreenShot.bmp" ] && info=$("$probe" "$KW_DIR/ScreenShot.bmp" 2>/dev/null); then
            echo "$info"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# kw_click BUTTON X Y: presses a mouse button at a back-buffer point (the
# screen is 1280 x 1024, so no scaling) and holds it long enough for a few
# frames to see it; the engine reads the held state, not click events.
kw_click() {
    xdotool mousemove "$2" "$3" || kw_fail "xdotool mousemove $2 $3"
    sleep 0.15
    xdotool mousedown "$1" || kw_fail "xdotool mousedown $1"
    sleep 0.2
    xdotool mouseup "$1" || kw_fail "xdotool mouseup $1"
    sleep 0.2
}

# kw_shot PROBE NAME: holds Enter for a fresh ScreenShot.bmp and keeps it as
# $KW_TMP/NAME.bmp (and in KW_SHOTS_DIR, when set, for people to look at);
# prints the kept path.
kw_shot() {
    local probe=$1 name=$2 info
    rm -f "$KW_DIR/ScreenShot.bmp"
    kw_hold Return 0.3
    info=$(kw_screenshot_info "$probe" 10) || kw_fail "no readable ScreenShot.bmp for '$name'"
    [ "$info" = "1280 1024 24" ] || kw_fail "ScreenShot.bmp for '$name' reads as '$info'"
    cp "$KW_DIR/ScreenShot.bmp" "$KW_TMP/$name.bmp" || kw_fail "cannot keep screenshot '$name'"
    if [ -n "${KW_SHOTS_DIR:-}" ]; then
        mkdir -p "$KW_SHOTS_DIR" && cp "$KW_TMP/$name.bmp" "$KW_SHOTS_DIR/$name.bmp"
    fi
    echo "$KW_TMP/$name.bmp"
}

# kw_shot_until PROBE NAME SECONDS CHECK...: takes screenshots until the
# command CHECK, run with the screenshot's path appended, succeeds; prints
# the path of the screenshot that passed. Fails after SECONDS.
kw_shot_until() {
    local probe=$1 name=$2 limit=$3 shot
    shift 3
    local end=$(( $(date +%s) + limit ))
    while :; do
        kw_running || kw_fail "kachelwerk ended while waiting for '$name'"
        shot=$(kw_shot "$probe" "$name") || exit 1
        if "$@" "$shot" >/dev/null 2>&1; then
            echo "$shot"
            return 0
        fi
        [ "$(date +%s)" -lt "$end" ] || return 1
        sleep 0.3
    done
}

# kw_file PATH: a file of the program-folder copy by its data path, found
# whatever the letter case.
kw_file() {
    find "$KW_DIR" -ipath "$KW_DIR/$1" | head -n 1
}

# kw_figure_at PROBE KIND X Y SHOT: one of the standing frames of Objekte/KIND
# (any direction) shows in SHOT with its top-left at X Y.
kw_figure_at() {
    local probe=$1 folder frame
    folder=$(kw_file "Objekte/$2/Wait")
    [ -n "$folder" ] || return 2
    for frame in "$folder"/*/*.bmp; do
        "$probe" at "$5" "$frame" "$3" "$4" >/dev/null 2>&1 && return 0
    done
    return 1
}

# The common start of a test run as `bash TEST.sh KACHELWERK BIN_FOLDER BMP_PROBE`:
# checks the arguments, sets probe to the BMP probe and copies the program
# folder. With a name, the test's screenshots are kept in
# BIN_FOLDER/../e2e-shots/NAME for people to look at.
kw_begin() {
    local name=$1
    shift
    [ $# -eq 3 ] || kw_fail "usage: $0 KACHELWERK BIN_FOLDER BMP_PROBE"
    probe=$3
    if [ -n "$name" ]; then
        KW_SHOTS_DIR="$2/../e2e-shots/$name"
        rm -rf "$KW_SHOTS_DIR"
    fi
    kw_program_copy "$2" "$1"
}
