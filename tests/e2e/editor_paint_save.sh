# The map editor in a real window: a drag with the left button paints houses
# along its way, the Speichern button writes the map, and with unsaved
# painting the first Escape only warns while the second ends the editor.
# Usage: bash editor_paint_save.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin editor "$(dirname "$1")/kachelwerk-edit" "$2" "$3"
map=$(kw_file "Maps/TestMap.map")
[ -n "$map" ] || kw_fail "no Maps/TestMap.map in the program folder"
cp "$map" "$KW_TMP/before.map"
kw_open 1280 1024

# Key 2 chooses the house; then a drag from tile (20, 12) over (26, 15) to
# (26, 18) in small moves, the button held all the way.
kw_hold 2 0.3
xdotool mousemove 756 528 || kw_fail "xdotool mousemove"
sleep 0.2
xdotool mousedown 1 || kw_fail "xdotool mousedown"
for step in $(seq 1 12); do
    xdotool mousemove $(( 756 + step * 8 )) $(( 528 + step * 12 ))
    sleep 0.03
done
xdotool mousemove 756 720
sleep 0.2
xdotool mouseup 1 || kw_fail "xdotool mouseup"
sleep 0.2
cmp -s "$map" "$KW_TMP/before.map" || kw_fail "the map file changed before Speichern"

# The Speichern button, second in the strip below the palette.
kw_click 1 1230 556
for _ in $(seq 1 100); do cmp -s "$map" "$KW_TMP/before.map" || break; sleep 0.1; done
cmp -s "$map" "$KW_TMP/before.map" && kw_fail "Speichern did not write the map"
[ "$(stat -c %s "$map")" -eq 30200 ] || kw_fail "the saved map is not 100 rows of 300 digits and CR LF"
changes=$(cmp -l "$map" "$KW_TMP/before.map")
changed=$(echo "$changes" | grep -c .)
[ "$changed" -ge 6 ] || kw_fail "only $changed cells changed along the drag"
# cmp -l: offset, the new byte, the old byte (octal); a house is '1', 061.
echo "$changes" | awk '$2 != 61 { bad = 1 } END { exit bad }' || kw_fail "a changed cell is not a house"
ls -a "$(dirname "$map")" | grep -q '\.tmp-' && kw_fail "a temporary file is left beside the map"
cp "$map" "$KW_TMP/saved.map"

# One more house, not saved: the first Escape keeps the editor open.
kw_click 1 820 432
kw_shot "$probe" unsaved >/dev/null || exit 1
kw_hold Escape 0.3
sleep 1
kw_running || kw_fail "the editor ended on the first Escape with unsaved painting"
kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after the second Escape"
cmp -s "$map" "$KW_TMP/saved.map" || kw_fail "the unsaved house reached the file"
echo "PASS: the drag painted $changed cells, Speichern wrote them, the second Escape ended the editor"
