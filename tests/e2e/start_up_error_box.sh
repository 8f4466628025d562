# A start-up failure with the screen open: the "Fehler" box is shown on the
# desktop, its text also reaches standard error, and closing the box ends
# the program with a non-zero status. The start map is taken away for it.
# Usage: bash start_up_error_box.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
command -v xwininfo >/dev/null || kw_fail "xwininfo is not installed"
kw_begin "" "$@"
map=$(find "$KW_DIR" -maxdepth 2 -ipath "$KW_DIR/maps/testmap.map" | head -n 1)
[ -n "$map" ] || kw_fail "no Maps/TestMap.map in the program folder"
rm -f "$map"
kw_start_xvfb 1280 1024
kw_start

box=""
for _ in $(seq 1 200); do
    kw_running || kw_fail "kachelwerk ended without waiting for its box"
    # The box's name is UTF-8 only, which xdotool's name search does not read.
    box=$(xwininfo -root -tree 2>/dev/null | awk '$2 == "\"Fehler\":" { print $1; exit }')
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || kw_fail "no Fehler box on the desktop after 20 s"
grep -qx "Fehler: Konnte Map 'TestMap.map' nicht laden !" "$KW_STDERR" ||
    kw_fail "standard error lacks the map message"
grep -qx 'Programm muss beendet werden !' "$KW_STDERR" || kw_fail "the message's second line is missing"
kw_running || kw_fail "kachelwerk ended before its box was closed"

# Without a window manager the box gets the keyboard only when handed it.
sleep 0.5
xdotool windowfocus "$box" || kw_fail "xdotool windowfocus"
xdotool key Return || kw_fail "xdotool key Return"
kw_wait_exit 10
[ "$KW_STATUS" -ne 0 ] || kw_fail "exit status 0 after a start-up failure"
echo "PASS: box shown, message on standard error, status $KW_STATUS"
