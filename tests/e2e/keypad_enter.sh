# Only the main Enter saves ScreenShot.bmp: keypad Enter held for many
# frames writes nothing, and the main Enter afterwards does.
# Usage: bash keypad_enter.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin "" "$@"
rm -f "$KW_DIR/ScreenShot.bmp"
kw_open 1280 1024
xdotool mousemove --window "$KW_WINDOW" 640 512 || kw_fail "xdotool mousemove"
sleep 0.3
kw_hold KP_Enter 0.7
sleep 0.5
[ -e "$KW_DIR/ScreenShot.bmp" ] && kw_fail "keypad Enter wrote ScreenShot.bmp"
kw_running || kw_fail "kachelwerk ended after keypad Enter"

kw_hold Return 0.7
info=$(kw_screenshot_info "$probe" 10) || kw_fail "no ScreenShot.bmp after the main Enter either"
[ "$info" = "1280 1024 24" ] || kw_fail "ScreenShot.bmp reads as '$info'"
kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after Escape"
echo "PASS: keypad Enter saves nothing, the main Enter does"
