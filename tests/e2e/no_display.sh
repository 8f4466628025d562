# Without a display the program says so and ends with a non-zero status
# instead of running unseen: one line names what was missing (DISPLAY or
# WAYLAND_DISPLAY), beside the start-up's screen service message. Then the
# same with DISPLAY naming a display that does not answer.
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
grep -q '^kachelwerk: no display could be opened: neither DISPLAY nor WAYLAND_DISPLAY is set' "$KW_STDERR" ||
    kw_fail "standard error does not say that no display was found"

export DISPLAY=:987
kw_start
kw_wait_exit 20
[ "$KW_STATUS" -ne 0 ] || kw_fail "exit status 0 on a display that does not answer"
grep -q '^kachelwerk: no display could be opened: DISPLAY=:987 does not answer' "$KW_STDERR" ||
    kw_fail "standard error does not name the display that did not answer"
grep -q '^Fehler: DirectX konnte nicht gefunden werden !$' "$KW_STDERR" ||
    kw_fail "standard error lacks the screen service message for DISPLAY=:987"
echo "PASS: no display, status $KW_STATUS"
