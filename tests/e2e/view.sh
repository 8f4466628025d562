# The view in a real window: a click on a worker shows its green selection
# ellipse, a right click puts the target marker on the tile, and the pointer
# at the left edge moves the map to the right.
# Usage: bash view.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin view "$@"
marker=$(kw_file "Sprites/NewZiel.bmp")
[ -n "$marker" ] || kw_fail "no Sprites/NewZiel.bmp in the program folder"
read -r marker_w marker_h _ < <("$probe" "$marker") || kw_fail "cannot read $marker"
kw_open 1280 1024
xdotool mousemove 640 512 || kw_fail "xdotool mousemove"
sleep 0.3

# With the camera at (500, 0) worker 2 stands on tile (9, 9), its feet on the
# tile centre (500, 304); the selection ellipse lies around them.
green() { "$probe" count "$1" 00FF00 484 296 34 18; }
start=$(kw_shot "$probe" start) || exit 1
[ "$(green "$start")" -eq 0 ] || kw_fail "green pixels at worker 2's feet before it was selected"

kw_click 1 500 282
xdotool mousemove 900 700
sleep 0.2
selected=$(kw_shot "$probe" selected) || exit 1
n=$(green "$selected")
[ "$n" -ge 20 ] || kw_fail "only $n green pixels at worker 2's feet after clicking it"

# Tile (14, 8) has its centre at (692, 368): the marker is centred there.
kw_click 3 692 368
xdotool mousemove 900 700
sleep 0.2
marked=$(kw_shot "$probe" marker) || exit 1
places=$("$probe" find "$marked" "$marker")
want="$(( 692 - marker_w / 2 )) $(( 368 - marker_h / 2 ))"
found=0
while read -r x y; do
    [ -n "$x" ] || continue
    if [ $(( x + marker_w / 2 - 692 )) -ge -1 ] && [ $(( x + marker_w / 2 - 692 )) -le 1 ] &&
        [ $(( y + marker_h / 2 - 368 )) -ge -1 ] && [ $(( y + marker_h / 2 - 368 )) -le 1 ]; then found=1; fi
done <<<"$places"
[ "$found" -eq 1 ] || kw_fail "target marker not centred on (692, 368) (near $want); found at: ${places:-nowhere}"

# The pointer at the left edge for a moment: the houses below the workers
# show up again further right, at the same height.
xdotool mousemove 5 700 || kw_fail "xdotool mousemove"
sleep 0.5
xdotool mousemove 900 700
sleep 0.2
scrolled=$(kw_shot "$probe" scrolled) || exit 1
moves=$("$probe" shift "$marked" "$scrolled" 300 400 180 180)
[ "$(echo "$moves" | grep -c .)" -eq 1 ] || kw_fail "the houses are not found exactly once after scrolling: ${moves:-nowhere}"
read -r dx dy <<<"$moves"
[ "$dy" -eq 0 ] && [ "$dx" -gt 0 ] || kw_fail "the map moved by ($dx, $dy), expected to the right only"

kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after Escape"
echo "PASS: selection ellipse, target marker, the map moved $dx px to the right"
