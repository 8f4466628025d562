# Ctrl+C (SIGINT), SIGTERM and every other signal that ends a program
# (SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2) end the running program at
# once, with the shell's 128 + signal status.
# Usage: bash signal_ends.sh KACHELWERK BIN_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/xvfb_lib.bash"
kw_begin "" "$@"
kw_start_xvfb 1280 1024
for case in "INT 130" "TERM 143" "HUP 129" "QUIT 131" "PIPE 141" "USR1 138" "USR2 140"; do
    set -- $case
    kw_start
    kw_wait_window 20
    kw_settle 1
    kill "-$1" "$KW_PID"
    kw_wait_exit 5
    [ "$KW_STATUS" -eq "$2" ] || kw_fail "SIG$1 gave exit status $KW_STATUS, expected $2"
done
# SIGTERM while Enter is held, so that screenshots are being written when
# the signal comes: no half-written temporary file stays behind.
for delay in 0.15 0.3 0.45 0.6 0.75; do
    kw_start
    kw_wait_window 20
    kw_settle 1
    xdotool keydown Return || kw_fail "xdotool keydown Return"
    sleep "$delay"
    kill -TERM "$KW_PID"
    kw_wait_exit 10
    xdotool keyup Return || kw_fail "xdotool keyup Return"
    [ "$KW_STATUS" -eq 143 ] || kw_fail "SIGTERM while saving gave exit status $KW_STATUS, expected 143"
    left=$(find "$KW_DIR" -maxdepth 1 -name '*.tmp*' | head -n 3)
    [ -z "$left" ] || kw_fail "temporary files left after SIGTERM mid-save: $left"
done
echo "PASS: SIGINT 130, SIGTERM 143, SIGHUP 129, SIGQUIT 131, SIGPIPE 141, SIGUSR1 138, SIGUSR2 140, no temporary left by SIGTERM mid-save"
