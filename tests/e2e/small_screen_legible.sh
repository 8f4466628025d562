# On a 1024 x 768 screen the 1280 x 1024 picture is shrunk to 960 x 768. What
# the screen shows (grabbed from the X root window, not the back buffer) of
# the status line and the panel's texts must be the back buffer averaged over
# the area each screen pixel covers, so that strokes of text stay whole; a
# nearest-pixel shrink, which drops every fourth row and column, differs there
# by most of a channel's range.
# Usage: bash small_screen_legible.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
grab="$2/screen_grab"
kw_begin small_screen_legible "$@"
[ -x "$grab" ] || kw_fail "no screen_grab beside the programs"
kw_open 1024 768
# The pointer in the middle: out of the scrolling zones and of the texts.
# The status line is empty until the worker's first path step: a right
# click there sends it on a walk of many seconds ("Ist unterwegs!").
kw_click 3 512 384
sleep 0.3
"$grab" "$KW_TMP/screen.bmp" || kw_fail "screen_grab"
shot=$(kw_shot "$probe" back-buffer) || exit 1
[ -n "${KW_SHOTS_DIR:-}" ] && cp "$KW_TMP/screen.bmp" "$KW_SHOTS_DIR/screen.bmp"

# The status line ("Ist unterwegs!" in red, from 0, 1004) and the panel's
# name, speed and activity lines (from 1190, 40): neither changes while the
# worker walks.
check() {
    local what=$1 result
    shift
    result=$("$probe" shrunk "$KW_TMP/screen.bmp" "$shot" "$@") || kw_fail "bmp_probe shrunk for $what"
    read -r _ worst mean _ nearest <<<"$result"
    echo "$what: $result"
    # Two roundings to 1/256 of the weights: a step or two of the exact filter.
    [ "$worst" -le 3 ] || kw_fail "$what on the screen is not the area-averaged back buffer ($result)"
    # The region has the fine detail that tells the two apart.
    [ "$nearest" -ge 64 ] || kw_fail "$what holds too little detail to tell the scalings apart ($result)"
}
check "status line" 0 1004 300 20
check "panel texts" 1190 30 90 90

kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after Escape"
echo "PASS: the shrunk screen shows the status and panel texts area-averaged"
