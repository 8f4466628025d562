# F5 writes Spielstand.sav in the program folder; F9 loads it and the game
# goes on; a damaged save is refused by F9 and left as it was; Escape still
# ends the program with status 0.
# Usage: bash save_and_load_keys.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin "" "$@"
save="$KW_DIR/Spielstand.sav"
rm -f "$save"
kw_open 1280 1024
xdotool mousemove --window "$KW_WINDOW" 600 500 || kw_fail "xdotool mousemove"
sleep 0.3
kw_hold F5 0.3
for _ in $(seq 1 50); do [ -s "$save" ] && break; sleep 0.1; done
[ -s "$save" ] || kw_fail "F5 wrote no Spielstand.sav in the program folder"
[ "$(head -c 7 "$save")" = "KWSPIEL" ] || kw_fail "Spielstand.sav does not start like a save"

kw_hold F9 0.3
sleep 0.5
kw_running || kw_fail "kachelwerk ended after F9"

head -c 100 "$save" > "$KW_TMP/cut" && cp "$KW_TMP/cut" "$save"
kw_hold F9 0.3
sleep 0.5
kw_running || kw_fail "kachelwerk ended after F9 on a damaged save"
cmp -s "$KW_TMP/cut" "$save" || kw_fail "F9 changed the damaged save"

kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after Escape, expected 0"
echo "PASS: F5 saves beside the program, F9 loads it and refuses a damaged one"
