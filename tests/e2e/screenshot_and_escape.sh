# Enter saves the frame as ScreenShot.bmp (24-bit, 1280 x 1024) in the
# program folder; Escape ends the program with status 0.
# Usage: bash screenshot_and_escape.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin "" "$@"
rm -f "$KW_DIR/ScreenShot.bmp"
kw_open 1280 1024
# Keys reach the window under the pointer when no window manager runs.
xdotool mousemove --window "$KW_WINDOW" 100 100 || kw_fail "xdotool mousemove"
sleep 0.3
kw_hold Return 0.7
sleep 0.5

info=$(kw_screenshot_info "$probe" 10) || kw_fail "no readable ScreenShot.bmp in the program folder"
[ "$info" = "1280 1024 24" ] || kw_fail "ScreenShot.bmp reads as '$info', expected '1280 1024 24'"
kw_running || kw_fail "kachelwerk ended before Escape"

kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after Escape, expected 0"
echo "PASS: screenshot 1280 x 1024 x 24, Escape ends with 0"
