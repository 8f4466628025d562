# A stroke painted in the editor, taken back, done again and saved with the
# Speichern button; the game then starts on the saved file and holds the
# very grid the editor showed, tile and blocked layers alike.
# Usage: bash paint_undo_redo_save.sh KACHELWERK_SIM BIN_FOLDER
set -u
. "$(dirname "$0")/editor_lib.bash"
ed_begin "$@"

ed_run edit --editor <<SIM
frames 2
grid
key 4
# A drag over four frames: from tile (20, 12) to (23, 14), (26, 15) and on to
# (26, 18), jumping several tiles a frame.
mouse_tile 20 12
hold left
frames 1
mouse_tile 23 14
frames 1
mouse_tile 26 15
frames 1
mouse_tile 26 18
frames 1
release left
frames 1
grid
editor
key ctrl+z
grid
key ctrl+y
grid
$ED_CLICK_SAVE
editor
SIM

original=$(ed_line edit '^\{"tile"' 1)
painted=$(ed_line edit '^\{"tile"' 2)
undone=$(ed_line edit '^\{"tile"' 3)
redone=$(ed_line edit '^\{"tile"' 4)
[ -n "$redone" ] || ed_fail "the editor printed fewer than four grids"
[ "$painted" != "$original" ] || ed_fail "the stroke changed nothing"
[ "$undone" = "$original" ] || ed_fail "Strg+Z did not give the grid before the stroke back"
[ "$redone" = "$painted" ] || ed_fail "Strg+Y did not give the painted grid back"
ed_line edit '"editor"' 1 | grep -q '"undo":1,"redo":0' || ed_fail "the stroke is not one undo step: $(ed_line edit '"editor"' 1)"
saved=$(ed_line edit '"editor"' 2)
echo "$saved" | grep -q '"unsaved":false' || ed_fail "still unsaved after Speichern: $saved"
echo "$saved" | grep -q '"status":"Karte gespeichert"' || ed_fail "status after Speichern: $saved"

# The painted cells are high-rises, and they are the only change.
changes=$(cmp -l "$ED_DATA/Maps/TestMap.map" "$2/Maps/TestMap.map")
changed=$(echo "$changes" | grep -c .)
[ "$changed" -ge 8 ] || ed_fail "only $changed bytes of the map file changed"
# cmp -l: offset, this file's byte, the old file's byte (octal); '3' is 063.
echo "$changes" | awk '$2 != 63 { bad = 1 } END { exit bad }' || ed_fail "a changed byte is not a high-rise"
[ "$(stat -c %s "$ED_DATA/Maps/TestMap.map")" -eq 30200 ] || ed_fail "the saved map is not 100 rows of 300 digits and CR LF"

ed_run game <<SIM
grid
SIM
loaded=$(ed_line game '^\{"tile"' 1)
[ "$loaded" = "$painted" ] || ed_fail "the game's grid of the saved file differs from the editor's"
echo "PASS: stroke, undo, redo, save; the game loads the painted grid ($changed bytes changed)"
