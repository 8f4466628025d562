# Ctrl+C (SIGINT) and SIGTERM end the running program at once, with the
# shell's 128 + signal status.
# Usage: bash signal_ends.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin "" "$@"
kw_start_xvfb 1280 1024
for case in "INT 130" "TERM 143"; do
    set -- $case
    kw_start
    kw_wait_window 20
    kw_settle 1
    kill "-$1" "$KW_PID"
    kw_wait_exit 5
    [ "$KW_STATUS" -eq "$2" ] || kw_fail "SIG$1 gave exit status $KW_STATUS, expected $2"
done
echo "PASS: SIGINT 130, SIGTERM 143"
