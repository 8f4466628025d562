# A session played in the real window with KW_JOURNAL set (select, move,
# build, produce, then Enter for a screenshot and Escape) is replayed by
# the headless runner from its journal: every frame's state matches, and
# the runner's screenshot of the Enter frame is the game's ScreenShot.bmp
# byte for byte.
# Usage: bash journal_replay.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin journal_replay "$@"
sim="$2/kachelwerk-sim"
[ -x "$sim" ] || kw_fail "no kachelwerk-sim beside the game"
werkstatt=$(kw_file "Objekte/Werkstatt/Wait/D1/01.bmp")
[ -n "$werkstatt" ] || kw_fail "default pack pictures missing"
export KW_JOURNAL="$KW_TMP/session.kwj"
kw_open 1280 1024
xdotool mousemove 640 512 || kw_fail "xdotool mousemove"
sleep 0.3

# Worker 1 sent to another tile with the right button; worker 2 selected,
# the Werkstatt chosen from its menu and placed on (12, 10).
kw_click 3 700 450
kw_click 1 500 282
kw_click 1 1205 168
kw_click 1 564 368
xdotool mousemove 1200 600
standing() { "$probe" at "$1" "$werkstatt" 532 312 0 16 && "$probe" at "$1" "$werkstatt" 532 312 56 72; }
kw_shot_until "$probe" 1-standing 25 standing >/dev/null || kw_fail "no finished Werkstatt on (12, 10) within 25 s"
# The Werkstatt selected and a worker queued; the last Enter comes after it.
kw_click 1 564 362
kw_click 1 1205 290
xdotool mousemove 1200 600
sleep 1
shot=$(kw_shot "$probe" 2-last) || exit 1
kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after Escape"
[ -s "$KW_JOURNAL" ] || kw_fail "no journal at $KW_JOURNAL"
echo "journal: $(stat -c %s "$KW_JOURNAL") bytes"

# The replay writes its own ScreenShot.bmp on each Enter frame; the game's
# last one is kept apart for the comparison.
mv "$KW_DIR/ScreenShot.bmp" "$KW_TMP/game.bmp" || kw_fail "no ScreenShot.bmp of the game"
unset KW_JOURNAL
out=$(timeout 120 "$sim" --data "$KW_DIR" --replay "$KW_TMP/session.kwj" 2>"$KW_TMP/replay.err")
status=$?
echo "$out" | tail -n 2
[ "$status" -eq 0 ] || { cat "$KW_TMP/replay.err" >&2; kw_fail "replay ended with $status"; }
grep -q '"event":"shut_down"' <<<"$out" || kw_fail "the replay did not reach the recorded Escape"
[ -f "$KW_DIR/ScreenShot.bmp" ] || kw_fail "the replay wrote no screenshot"
cmp -s "$KW_TMP/game.bmp" "$KW_DIR/ScreenShot.bmp" || {
    cp "$KW_DIR/ScreenShot.bmp" "${KW_SHOTS_DIR:-$KW_TMP}/replayed.bmp" 2>/dev/null
    kw_fail "the replayed screenshot differs from the game's"
}
echo "PASS: the window's session replays frame by frame to the same screenshot"
