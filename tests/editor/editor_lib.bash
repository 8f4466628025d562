# Shared by the editor's runner tests (sourced, not run: CTest runs only *.sh).
#
# Each test works on a copy of the program folder's data, so the pack the
# build wrote is never touched; the copy goes on every way out.

export LC_ALL=C
ED_TMP=$(mktemp -d "${TMPDIR:-/tmp}/kw-editor.XXXXXX") || { echo "FAIL: mktemp" >&2; exit 1; }
trap 'rm -rf "$ED_TMP"' EXIT

ed_fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# ed_begin SIM BIN_FOLDER: checks the arguments and copies the data folders.
ed_begin() {
    [ $# -eq 2 ] || ed_fail "usage: $0 KACHELWERK_SIM BIN_FOLDER"
    SIM=$1
    ED_DATA="$ED_TMP/program"
    mkdir -p "$ED_DATA"
    local d
    for d in GUI Maps Objekte Sprites Tiles; do
        cp -r "$2/$d" "$ED_DATA/" || ed_fail "cannot copy $2/$d"
    done
}

# ed_run NAME ARGS...: runs the runner on the copy with the script read from
# standard input; its output is kept in $ED_TMP/NAME.out. Fails on a non-zero
# status or a message box.
ed_run() {
    local name=$1
    shift
    "$SIM" --data "$ED_DATA" "$@" >"$ED_TMP/$name.out" 2>"$ED_TMP/$name.err" ||
        ed_fail "$name: the runner ended with status $? ($(head -c 2000 "$ED_TMP/$name.err"))"
    if grep -q '"event":"message_box"' "$ED_TMP/$name.out"; then
        ed_fail "$name: a message box: $(grep '"event":"message_box"' "$ED_TMP/$name.out" | head -n 1)"
    fi
}

# ed_line NAME PATTERN N: the N-th output line of run NAME that matches PATTERN.
ed_line() {
    grep -E "$2" "$ED_TMP/$1.out" | sed -n "$3p"
}

# Clicks, as runner commands, on the buttons in the panel (default pack:
# tile pictures 32, 64, 80 and 128 pixels high above them).
ED_CLICK_LOAD=$'mouse 1230 516\nhold left\nframes 1\nrelease left\nframes 1'
ED_CLICK_SAVE=$'mouse 1230 556\nhold left\nframes 1\nrelease left\nframes 1'
ED_CLICK_NEW=$'mouse 1230 596\nhold left\nframes 1\nrelease left\nframes 1'
ED_CLICK_GENERATE=$'mouse 1230 636\nhold left\nframes 1\nrelease left\nframes 1'
