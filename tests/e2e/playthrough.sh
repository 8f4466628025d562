# The whole round in a real window: worker 2 builds a Werkstatt on (12, 10),
# the building rises and stands, and then produces two workers and a runner
# that gather on its rally tile (13, 10). Screenshots of every stage are kept
# in build/e2e-shots/playthrough/.
# Usage: bash playthrough.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin playthrough "$@"
werkstatt=$(kw_file "Objekte/Werkstatt/Wait/D1/01.bmp")
thumb_worker=$(kw_file "Objekte/Bauarbeiter/thumb.bmp")
thumb_runner=$(kw_file "Objekte/Läufer/thumb.bmp")
[ -n "$werkstatt" ] && [ -n "$thumb_worker" ] && [ -n "$thumb_runner" ] || kw_fail "default pack pictures missing"
kw_open 1280 1024
xdotool mousemove 640 512 || kw_fail "xdotool mousemove"
sleep 0.3

# Camera at (500, 0). The Werkstatt (64 x 72) on tile (12, 10) has its
# picture's top-left at (532, 312); the builder on the tile hides part of
# rows 18 to 55 and its selection ellipse reaches row 62, so the top and the
# bottom rows are compared apart.
rising() { "$probe" at "$1" "$werkstatt" 532 312 64 72 && ! "$probe" at "$1" "$werkstatt" 532 312 0 16; }
standing() { "$probe" at "$1" "$werkstatt" 532 312 0 16 && "$probe" at "$1" "$werkstatt" 532 312 56 72; }
# A unit on the rally tile (13, 10), centre (596, 384): top-left (585, 346).
worker_on_rally() { kw_figure_at "$probe" Bauarbeiter 585 346 "$1"; }
unit_on_rally() { worker_on_rally "$1" || kw_figure_at "$probe" Läufer 585 346 "$1"; }
queue_empty() { ! "$probe" at "$1" "$thumb_worker" 1190 130 && ! "$probe" at "$1" "$thumb_runner" 1190 130; }

start=$(kw_shot "$probe" 1-start) || exit 1
"$probe" at "$start" "$werkstatt" 532 312 64 72 >/dev/null && kw_fail "a Werkstatt on (12, 10) before any order"

# Worker 2 (feet on (500, 304)) selected, the Werkstatt chosen from its menu,
# the site clicked.
kw_click 1 500 282
selected=$(kw_shot "$probe" 2-worker-selected) || exit 1
n=$("$probe" count "$selected" 00FF00 484 296 34 18)
[ "$n" -ge 20 ] || kw_fail "worker 2 shows no selection ellipse ($n green pixels)"
kw_click 1 1205 168
kw_click 1 564 368
xdotool mousemove 1200 600

kw_shot_until "$probe" 3-rising 20 rising >/dev/null || kw_fail "no rising Werkstatt on (12, 10) within 20 s"
kw_shot_until "$probe" 4-standing 20 standing >/dev/null || kw_fail "no finished Werkstatt on (12, 10) within 20 s"

# Select the Werkstatt by its wall and queue worker, worker, runner.
kw_click 1 564 362
kw_click 1 1205 290
kw_click 1 1205 290
# x 1230 is the last column before the right scrolling zone.
kw_click 1 1230 285
xdotool mousemove 1200 600
queued=$(kw_shot "$probe" 5-queued) || exit 1
# The first entry may already be done on a slow machine; the runner is last.
"$probe" at "$queued" "$thumb_runner" 1190 130 >/dev/null || "$probe" at "$queued" "$thumb_runner" 1220 130 >/dev/null ||
    "$probe" at "$queued" "$thumb_runner" 1250 130 >/dev/null || kw_fail "the runner is not in the production queue"
"$probe" at "$queued" "$thumb_worker" 1190 130 >/dev/null || kw_fail "no worker at the head of the production queue"

kw_shot_until "$probe" 6-first-unit 20 worker_on_rally >/dev/null ||
    kw_fail "no produced worker on the rally tile (13, 10) within 20 s"
last=$(kw_shot_until "$probe" 7-queue-done 20 queue_empty) || kw_fail "the production queue did not empty within 20 s"
unit_on_rally "$last" || kw_fail "no unit on the rally tile after the queue emptied"

kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after Escape"
echo "PASS: built a Werkstatt, which produced its queue onto the rally tile"
