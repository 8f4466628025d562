# Neu and Generieren: an all-grass map of the chosen size; generated maps
# that come out the same for the same seed and differ for a new one; and the
# game starting on generated maps of 10 x 10, 100 x 100 and 1000 x 1000.
# Usage: bash new_and_generate.sh KACHELWERK_SIM BIN_FOLDER
set -u
. "$(dirname "$0")/editor_lib.bash"
ed_begin "$@"
map="$ED_DATA/Maps/TestMap.map"

# Neu at 10 x 10: three steps down from 100 (50, 20, 10).
ed_run new --editor <<SIM
key minus
key minus
key minus
$ED_CLICK_NEW
editor
key ctrl+s
editor
SIM
made=$(ed_line new '"editor"' 1)
echo "$made" | grep -q '"map_width":10,"map_height":10,.*"unsaved":true' || ed_fail "Neu at size 10: $made"
ed_line new '"editor"' 2 | grep -q '"status":"Karte gespeichert"' || ed_fail "Strg+S: $(ed_line new '"editor"' 2)"
[ "$(cat "$map")" = "$(for _ in $(seq 10); do printf '000%.0s' $(seq 10); printf '\r\n'; done)" ] ||
    ed_fail "the new map is not ten rows of ten grass cells"

# The same seed twice gives the same file; a press without a given seed takes a new one.
ed_run generate --editor <<SIM
seed 31337
$ED_CLICK_GENERATE
key ctrl+s
editor
SIM
cp "$map" "$ED_TMP/first.map"
ed_run again --editor <<SIM
seed 31337
$ED_CLICK_GENERATE
key ctrl+s
editor
$ED_CLICK_GENERATE
editor
key ctrl+s
SIM
cmp -s "$map" "$ED_TMP/first.map" && ed_fail "a new seed gave the same map"
seeded=$(ed_line again '"editor"' 1)
echo "$seeded" | grep -q '"seed":31337,' || ed_fail "the given seed is not shown: $seeded"
fresh=$(ed_line again '"editor"' 2)
echo "$fresh" | grep -q '"seed":31337,' && ed_fail "the second press kept the seed: $fresh"
ed_run same --editor <<SIM
seed 31337
$ED_CLICK_GENERATE
key ctrl+s
SIM
cmp -s "$map" "$ED_TMP/first.map" || ed_fail "the same seed gave another map"

# The game starts on generated maps of three sizes: 10 (down 3), 100, 1000 (up 3).
for steps in "minus minus minus" "" "plus plus plus"; do
    keys=""
    for k in $steps; do keys+="key $k"$'\n'; done
    ed_run size --editor <<SIM
${keys}seed 7
$ED_CLICK_GENERATE
key ctrl+s
editor
SIM
    side=$(ed_line size '"editor"' 1 | sed -n 's/.*"map_width":\([0-9]*\),"map_height":\([0-9]*\),.*/\1/p')
    [ -n "$side" ] || ed_fail "no map size after Generieren: $(ed_line size '"editor"' 1)"
    [ "$(stat -c %s "$map")" -eq $(( side * (3 * side + 2) )) ] || ed_fail "the $side x $side file has the wrong size"
    ed_run play <<SIM
frames 20
info
dump
SIM
    ed_line play '"map_width"' 1 | grep -q "\"map_width\":$side,\"map_height\":$side," ||
        ed_fail "the game did not start on the $side x $side map"
    # The three start-up objects stand on their tiles.
    objects=$(ed_line play '"objects"' 1 | grep -o '"TileX":[0-9]*,"TileY":[0-9]*' | sort | tr '\n' ' ')
    [ "$objects" = '"TileX":1,"TileY":2 "TileX":10,"TileY":10 "TileX":9,"TileY":9 ' ] ||
        ed_fail "start-up objects on the $side x $side map: $objects"
    sizes+="$side "
done
[ "$sizes" = "10 100 1000 " ] || ed_fail "sizes made: $sizes"
echo "PASS: Neu 10 x 10, same seed same file, the game starts on generated maps of $sizes"
