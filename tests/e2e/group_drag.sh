# A box drawn with Ctrl and the left button round the three start-up workers
# makes them a group; a right click on tile (16, 4) sends worker 0 there and
# the other two to the open tiles beside it, (15, 4) and (17, 4): the screen
# then shows a standing worker on each of the three tiles.
# Usage: bash group_drag.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin group_drag "$@"
kw_open 1280 1024
xdotool mousemove 640 512 || kw_fail "xdotool mousemove"
sleep 0.3

# Camera at (500, 0): the workers' foot points are (468, 64), (500, 304) and
# (500, 336). A worker (22 x 38) standing on (15, 4), (16, 4), (17, 4) has
# its picture's top-left at (841, 282), (873, 298), (905, 314).
on_tile() { kw_figure_at "$probe" Bauarbeiter "$1" "$2" "$3"; }
all_three() { on_tile 841 282 "$1" && on_tile 873 298 "$1" && on_tile 905 314 "$1"; }

xdotool keydown ctrl || kw_fail "xdotool keydown ctrl"
xdotool mousemove 440 55 && sleep 0.2
xdotool mousedown 1 && sleep 0.2
xdotool mousemove 500 200 && sleep 0.1
xdotool mousemove 560 360 && sleep 0.2
xdotool mouseup 1 && sleep 0.2
xdotool keyup ctrl || kw_fail "xdotool keyup ctrl"
sleep 0.2

kw_click 3 884 336
# The pointer rests on the panel strip, out of the scrolling zones.
xdotool mousemove 1200 600
kw_shot_until "$probe" arrived 40 all_three >/dev/null ||
    kw_fail "the group did not stand on (15, 4), (16, 4) and (17, 4) within 40 s"

kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after Escape"
echo "PASS: the Ctrl-drawn group walked to three tiles side by side"
