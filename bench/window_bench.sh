#!/usr/bin/env bash
# The real window's benchmark: the game under Xvfb, both pinned to two
# processors (taskset -c 0,1, as on a two-core machine without a graphics
# processor), at 1920 x 1080 and 3840 x 2160, in two scenes:
#   default    the start scene, the pointer resting in the middle;
#   scrolling  the pointer held at the left, then the right edge, turn about
#              every 1.5 s, so the view scrolls and every frame changes.
# For each it reports the time of a present (the backend's own measurement,
# KW_PRESENT_STATS: scaling and handing the picture to the X server, not
# the wait for the frame's moment) with its 99th percentile and worst, the
# frames per second unpaced (KW_UNPACED=1), and the processor use paced to
# 60 Hz, of the game and of the X server, in per cent of one core.
#
# Usage: bench/window_bench.sh BIN_FOLDER [SECONDS]   (make bench-window)
# KW_BENCH_CPUS=2,3 pins to other processors (on a machine busy with other
# work, two idle ones give steadier figures).
set -u
cpus=${KW_BENCH_CPUS:-0,1}
bin=${1:?usage: window_bench.sh BIN_FOLDER [SECONDS]}
seconds=${2:-8}
game="$bin/kachelwerk"
[ -x "$game" ] || { echo "no $game" >&2; exit 1; }
for tool in Xvfb xdotool xdpyinfo taskset; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (make deps)" >&2; exit 1; }
done
ticks_per_second=$(getconf CLK_TCK)

XVFB_PID=""
GAME_PID=""
MOVER_PID=""
cleanup() {
    for pid in $MOVER_PID $GAME_PID $XVFB_PID; do kill "$pid" 2>/dev/null; done
    for pid in $MOVER_PID $GAME_PID $XVFB_PID; do wait "$pid" 2>/dev/null; done
    MOVER_PID=""
    GAME_PID=""
    XVFB_PID=""
}
trap cleanup EXIT

# Processor time of a process so far, in clock ticks (user + system).
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }

start_xvfb() {
    local w=$1 h=$2 n
    for n in $(seq $(( 120 + RANDOM % 60 )) 250); do
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        taskset -c "$cpus" Xvfb ":$n" -screen 0 "${w}x${h}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
        XVFB_PID=$!
        for _ in $(seq 1 50); do
            if [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" = "$XVFB_PID" ] && xdpyinfo -display ":$n" >/dev/null 2>&1; then
                export DISPLAY=":$n"
                return 0
            fi
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    done
    echo "no free display for Xvfb" >&2
    exit 1
}

# run W H SCENE PACED: prints "present_mean present_p99 present_worst fps game_cpu xvfb_cpu"
run() {
    local w=$1 h=$2 scene=$3 paced=$4 err stats a b xa xb id
    start_xvfb "$w" "$h"
    err=$(mktemp)
    (
        cd "$bin" || exit 1
        if [ "$paced" = paced ]; then
            exec env KW_PRESENT_STATS=1 taskset -c "$cpus" ./kachelwerk 2>"$err"
        else
            exec env KW_PRESENT_STATS=1 KW_UNPACED=1 taskset -c "$cpus" ./kachelwerk 2>"$err"
        fi
    ) &
    GAME_PID=$!
    id=""
    for _ in $(seq 1 200); do
        id=$(xdotool search --name '^Kachelwerk$' 2>/dev/null | head -n 1)
        [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "no window" >&2; cat "$err" >&2; exit 1; }
    xdotool mousemove $(( w / 2 )) $(( h / 2 ))
    sleep 2
    if [ "$scene" = scrolling ]; then
        (
            while :; do
                xdotool mousemove 0 $(( h / 2 )); sleep 1.5
                xdotool mousemove $(( w - 1 )) $(( h / 2 )); sleep 1.5
            done
        ) &
        MOVER_PID=$!
    fi
    sleep 1
    a=$(ticks "$GAME_PID"); xa=$(ticks "$XVFB_PID")
    sleep "$seconds"
    b=$(ticks "$GAME_PID"); xb=$(ticks "$XVFB_PID")
    if [ -n "$MOVER_PID" ]; then kill "$MOVER_PID"; wait "$MOVER_PID" 2>/dev/null; MOVER_PID=""; fi
    xdotool mousemove $(( w / 2 )) $(( h / 2 )) key Escape
    for _ in $(seq 1 100); do kill -0 "$GAME_PID" 2>/dev/null || break; sleep 0.1; done
    wait "$GAME_PID" 2>/dev/null
    GAME_PID=""
    stats=$(grep ' presents: ' "$err")
    [ "$paced" = paced ] && [ "$w" = 1920 ] && [ "$scene" = default ] && grep '^kachelwerk: presenting' "$err" >&2
    rm -f "$err"
    kill "$XVFB_PID" 2>/dev/null
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
    echo "$stats" | awk -v g=$(( b - a )) -v x=$(( xb - xa )) -v s="$seconds" -v t="$ticks_per_second" '{
        for (i = 1; i <= NF; ++i) {
            if ($i == "mean" && $(i - 1) == "present") pm = $(i + 1)
            if ($i == "percentile" && !p99) p99 = $(i + 1)
            if ($i == "worst" && !pw) { pw = $(i + 1); sub(/;$/, "", pw) }
            if ($i == "frames" && $(i + 1) == "per") { f = $(i - 1); sub(/^\(/, "", f) }
        }
        printf "%s %s %s %s %.0f %.0f\n", pm, p99, pw, f, 100 * g / (t * s), 100 * x / (t * s)
    }'
}

echo "Real window, Xvfb and the game on processors $cpus, $seconds s a run ($(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-11s %-10s | %-32s %-10s | %-32s %-9s %-9s\n' size scene "present unpaced: mean p99 worst" "fps" \
    "present paced: mean p99 worst" "cpu game" "cpu X"
for size in 1920x1080 3840x2160; do
    w=${size%x*}
    h=${size#*x}
    for scene in default scrolling; do
        read -r um up uw uf _ _ <<<"$(run "$w" "$h" "$scene" unpaced)"
        read -r pm pp pw _ pg px <<<"$(run "$w" "$h" "$scene" paced)"
        printf '%-11s %-10s | %7s %7s %7s ms         %-10s | %7s %7s %7s ms         %6s %%  %6s %%\n' \
            "$size" "$scene" "$um" "$up" "$uw" "$uf" "$pm" "$pp" "$pw" "$pg" "$px"
    done
done
