# A tap of Escape far shorter than a frame (press and release sent back to
# back) still ends the program, with status 0: the press is held for the
# next snapshot even though the key is up again when the frame reads it.
# Usage: bash tap_escape.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin "" "$@"
kw_open 1280 1024
# Keys reach the window under the pointer when no window manager runs.
xdotool mousemove --window "$KW_WINDOW" 640 512 || kw_fail "xdotool mousemove"
sleep 0.3
xdotool keydown Escape keyup Escape || kw_fail "xdotool Escape tap"
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after an Escape tap, expected 0"
echo "PASS: an Escape tap with no time between press and release ends with 0"
