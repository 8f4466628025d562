# On a 1920 x 1080 desktop the 1280 x 1024 screen is scaled by 1080 / 1024
# and centred, so the desktop's centre (960, 540) is back-buffer pixel
# (640, 512). The engine draws its cursor picture with the top-left at the
# mouse position: the screenshot must show Sprites/Cursor.bmp there.
# Usage: bash scaled_pointer.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin "" "$@"
cursor=$(find "$KW_DIR" -maxdepth 2 -ipath "$KW_DIR/sprites/cursor.bmp" | head -n 1)
[ -n "$cursor" ] || kw_fail "no Sprites/Cursor.bmp in the program folder"
rm -f "$KW_DIR/ScreenShot.bmp"
kw_open 1920 1080
# The full screen is a window over the whole desktop.
geometry=$(xdotool getwindowgeometry --shell "$KW_WINDOW") || kw_fail "xdotool getwindowgeometry"
echo "$geometry" | grep -qx 'X=0' && echo "$geometry" | grep -qx 'Y=0' &&
    echo "$geometry" | grep -qx 'WIDTH=1920' && echo "$geometry" | grep -qx 'HEIGHT=1080' ||
    kw_fail "window does not cover the desktop: $(echo $geometry)"
xdotool mousemove 960 540 || kw_fail "xdotool mousemove"
sleep 0.5
kw_hold Return 0.7
sleep 0.5

info=$(kw_screenshot_info "$probe" 10) || kw_fail "no readable ScreenShot.bmp in the program folder"
[ "$info" = "1280 1024 24" ] || kw_fail "ScreenShot.bmp reads as '$info'"
places=$("$probe" find "$KW_DIR/ScreenShot.bmp" "$cursor")
echo "$places" | grep -qx '640 512' ||
    kw_fail "cursor picture not at 640 512 in the screenshot; found at: ${places:-nowhere}"

kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after Escape"
echo "PASS: desktop centre reads as back-buffer 640 512"
