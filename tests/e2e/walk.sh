# A worker sent far across the map in a real window gets there: after a right
# click on tile (16, 4) the screen shows its standing figure on that tile.
# Usage: bash walk.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin walk "$@"
kw_open 1280 1024
xdotool mousemove 640 512 || kw_fail "xdotool mousemove"
sleep 0.3

# Camera at (500, 0): tile (16, 4) has its centre at (884, 336); a worker
# (22 x 38) standing there has its picture's top-left at (873, 298).
at_target() { kw_figure_at "$probe" Bauarbeiter 873 298 "$1"; }
start=$(kw_shot "$probe" start) || exit 1
at_target "$start" && kw_fail "a worker stands on (16, 4) before any order"

# The selected worker is the one on (1, 2), 17 steps of about 0.4 s away.
kw_click 3 884 336
# The pointer rests on the panel strip, out of the scrolling zones.
xdotool mousemove 1200 600
kw_shot_until "$probe" arrived 40 at_target >/dev/null ||
    kw_fail "no worker standing on (16, 4) within 40 s"

kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after Escape"
echo "PASS: the worker walked to (16, 4)"
