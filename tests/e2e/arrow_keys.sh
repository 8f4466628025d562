# The Up arrow held in a real window scrolls the view as the top edge does,
# up to the same bound: camera_y about 180, where the worker on (1, 2) shows 180
# pixels lower than at the start.
# Usage: bash arrow_keys.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin arrow_keys "$@"
kw_open 1280 1024
# The pointer in the middle, out of the scrolling zones.
xdotool mousemove 640 512 || kw_fail "xdotool mousemove"
sleep 0.3

# Camera at (500, 0): the worker (22 x 38) on (1, 2) has its picture's
# top-left at (457, 26); with the camera at (500, 180), at (457, 206).
start=$(kw_shot "$probe" start) || exit 1
kw_figure_at "$probe" Bauarbeiter 457 26 "$start" || kw_fail "no worker on (1, 2) at the start"

# 180 pixels at 0.3 a millisecond take 0.6 s; held longer, the view stops
# where the next step would put the top probe off the map: at 180 with 20 ms
# frames, a little further (up to 186) with the steps of other frame times.
xdotool keydown Up || kw_fail "xdotool keydown Up"
sleep 2
xdotool keyup Up || kw_fail "xdotool keyup Up"
sleep 0.3
moved=$(kw_shot "$probe" moved) || exit 1
found=""
for y in $(seq 196 216); do kw_figure_at "$probe" Bauarbeiter 457 "$y" "$moved" && found=$y; done
[ -n "$found" ] || kw_fail "the view did not scroll to about camera_y 180 with the Up key"
echo "worker's picture at y $found"

kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after Escape"
echo "PASS: the Up arrow scrolled the view to its bound"
