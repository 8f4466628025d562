# Without a display the program says so and ends with a non-zero status
# instead of running unseen.
# Usage: bash no_display.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin "" "$@"
unset DISPLAY SDL_VIDEODRIVER WAYLAND_DISPLAY
kw_start
kw_wait_exit 20
[ "$KW_STATUS" -ne 0 ] || kw_fail "exit status 0 without a display"
grep -q '^Fehler: DirectX konnte nicht gefunden werden !$' "$KW_STDERR" ||
    kw_fail "standard error lacks the screen service message"
grep -q '^Programm muss beendet werden !$' "$KW_STDERR" ||
    kw_fail "the message's second line is missing from standard error"
echo "PASS: no display, status $KW_STATUS"
