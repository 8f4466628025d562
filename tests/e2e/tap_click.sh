# A click far shorter than a frame (xdotool click: press and release back to
# back) on a unit selects it: worker 2, not selected at start, shows its
# green selection ellipse afterwards. A second such click on the Werkstatt
# icon of its build menu starts placing one: the cursor becomes the
# Werkstatt's picture.
# Usage: bash tap_click.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin tap_click "$@"
werkstatt=$(kw_file "Objekte/Werkstatt/Wait/D1/01.bmp")
[ -n "$werkstatt" ] || kw_fail "default pack pictures missing"
kw_open 1280 1024
xdotool mousemove 640 512 || kw_fail "xdotool mousemove"
sleep 0.3

# Worker 2 has its feet on (500, 304); its ellipse lies in 484 296 34 18.
ellipse() { "$probe" count "$1" 00FF00 484 296 34 18; }
start=$(kw_shot "$probe" 1-start) || exit 1
n=$(ellipse "$start")
[ "$n" -lt 20 ] || kw_fail "worker 2 is selected before the click ($n green pixels)"
xdotool mousemove 500 282 || kw_fail "xdotool mousemove"
sleep 0.3
xdotool click 1 || kw_fail "xdotool click"
sleep 0.3
selected=$(kw_shot "$probe" 2-after-tap) || exit 1
n=$(ellipse "$selected")
[ "$n" -ge 20 ] || kw_fail "worker 2 shows no selection ellipse after a short click ($n green pixels)"
"$probe" find "$selected" "$werkstatt" >/dev/null && kw_fail "a Werkstatt shows before any was chosen"

xdotool mousemove 1205 168 || kw_fail "xdotool mousemove"
sleep 0.3
xdotool click 1 || kw_fail "xdotool click"
sleep 0.2
xdotool mousemove 640 600 || kw_fail "xdotool mousemove"
sleep 0.3
placing=$(kw_shot "$probe" 3-placing) || exit 1
"$probe" find "$placing" "$werkstatt" >/dev/null ||
    kw_fail "no Werkstatt at the cursor after a short click on its menu icon"

kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after Escape"
echo "PASS: clicks with no time between press and release select worker 2 and choose the Werkstatt"
