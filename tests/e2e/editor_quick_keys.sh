# The map editor in a real window reads every key tap, however quick: five
# taps of "+" sent within 100 ms make five steps of the size for Neu, and a
# Ctrl+S chord sent at once (Ctrl and S down and up back to back) saves.
# From 10 x 10, five steps give 500 x 500: Neu makes that map and Ctrl+S
# writes it, 500 rows of 1500 digits and CR LF. Four steps would give 200.
# Then ten strokes of trees, and ten quick Ctrl+Z and ten quick Ctrl+Y
# chords: each chord is one step, so the file holds no tree and then ten.
# Usage: bash editor_quick_keys.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin "" "$(dirname "$1")/kachelwerk-edit" "$2" "$3"
map=$(kw_file "Maps/TestMap.map")
[ -n "$map" ] || kw_fail "no Maps/TestMap.map in the program folder"
kw_open 1280 1024
# Keys reach the window under the pointer when no window manager runs; the
# middle of the map scrolls nothing.
xdotool mousemove --window "$KW_WINDOW" 640 512 || kw_fail "xdotool mousemove"
sleep 0.3

# Down to the smallest size with slow presses: 100, 50, 20, 10.
for _ in 1 2 3 4; do
    kw_hold minus 0.1
    sleep 0.1
done
# Five taps 5 ms apart: at most 25 ms between the first and the last, so
# several fall into one frame of the editor however busy the machine is (a
# slower machine only makes its frames longer). The time printed is the
# whole xdotool run, its start included.
start=$(date +%s%N)
xdotool key --delay 5 equal equal equal equal equal || kw_fail "xdotool key equal x5"
took=$(( ($(date +%s%N) - start) / 1000000 ))
sleep 0.3

# Neu (third button in the strip), then Ctrl+S as one quick chord.
kw_click 1 1230 596
sleep 0.3
xdotool key ctrl+s || kw_fail "xdotool key ctrl+s"
for _ in $(seq 1 100); do
    [ "$(stat -c %s "$map")" -eq 751000 ] && break
    sleep 0.1
done
size=$(stat -c %s "$map")
[ "$size" -eq 751000 ] || kw_fail "the saved map has $size bytes, not the 751000 of 500 x 500 (200 x 200 is 120400, 1000 x 1000 is 3002000)"
kw_running || kw_fail "the editor ended"

# trees_saved N: Ctrl+S, then waits for a file of 500 x 500 holding N trees.
trees_saved() {
    local trees=-1
    xdotool key ctrl+s || kw_fail "xdotool key ctrl+s"
    for _ in $(seq 1 50); do
        sleep 0.1
        [ "$(stat -c %s "$map")" -eq 751000 ] || continue
        trees=$(tr -cd 2 <"$map" | wc -c)
        [ "$trees" -eq "$1" ] && return 0
    done
    kw_fail "the saved map holds $trees trees, not $1 ($2)"
}
kw_hold 3 0.1
for x in $(seq 300 60 840); do
    xdotool mousemove "$x" 500 click 1 || kw_fail "xdotool click at $x 500"
    sleep 0.15
done
trees_saved 10 "ten strokes"
# Chords 5 ms apart, like the taps above.
xdotool key --delay 5 ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z ctrl+z || kw_fail "xdotool ctrl+z"
sleep 0.3
trees_saved 0 "after ten quick Ctrl+Z"
xdotool key --delay 5 ctrl+y ctrl+y ctrl+y ctrl+y ctrl+y ctrl+y ctrl+y ctrl+y ctrl+y ctrl+y || kw_fail "xdotool ctrl+y"
sleep 0.3
trees_saved 10 "after ten quick Ctrl+Y"
echo "PASS: five taps of + 5 ms apart (xdotool ran $took ms) made five steps (10 to 500); ten quick Ctrl+Z and ten Ctrl+Y chords made ten steps each; quick Ctrl+S saved"
