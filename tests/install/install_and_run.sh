# The installed game, from `make install` into a temporary prefix or from
# the Debian package unpacked into a throwaway root: the files in their
# places, the runner headless on the installed pack, and the game started by
# its desktop entry's command under Xvfb by a user who may not write the
# program folder, its screenshot landing in that user's own folder.
# Usage: bash install_and_run.sh install|package BUILD_FOLDER BMP_PROBE
set -u
. "$(dirname "$0")/../e2e/xvfb_lib.bash"
[ $# -eq 3 ] || kw_fail "usage: $0 install|package BUILD_FOLDER BMP_PROBE"
mode=$1 build=$2 probe=$3
KW_TMP=$(mktemp -d "${TMPDIR:-/tmp}/kw-install.XXXXXX") || kw_fail "mktemp"
KW_STDERR="$KW_TMP/stderr.txt"
chmod 755 "$KW_TMP"

case "$mode" in
install)
    root="$KW_TMP/prefix"
    cmake --install "$build" --prefix "$root" >"$KW_TMP/install.log" 2>&1 ||
        { cat "$KW_TMP/install.log" >&2; kw_fail "cmake --install failed"; }
    ;;
package)
    # The package is built from the same build, into a folder of the test's.
    cpack --config "$build/CPackConfig.cmake" -B "$KW_TMP/out" >"$KW_TMP/cpack.log" 2>&1 ||
        { cat "$KW_TMP/cpack.log" >&2; kw_fail "cpack failed"; }
    deb=$(ls "$KW_TMP"/out/kachelwerk_*_*.deb 2>/dev/null | head -n 1)
    [ -n "$deb" ] || kw_fail "cpack made no kachelwerk_*.deb"
    dpkg-deb -x "$deb" "$KW_TMP/root" || kw_fail "dpkg-deb -x failed"
    root="$KW_TMP/root/usr"
    # The package depends on exactly the packages of the libraries its
    # programs link, and on the fonts the game looks for.
    wanted=$(for f in "$root"/lib/kachelwerk/kachelwerk*; do readelf -d "$f" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; done |
        sort -u | while read -r soname; do
            path=$(ldconfig -p | awk -v s="$soname" '$1 == s && /x86-64/ { print $NF; exit }')
            [ -n "$path" ] || { echo "?$soname"; continue; }
            # dpkg may know the file by its link's path or its real one.
            owner=$( (dpkg -S "$path" || dpkg -S "$(readlink -f "$path")") 2>/dev/null | head -n 1 | cut -d: -f1)
            echo "${owner:-?$soname}"
        done | sort -u)
    wanted=$(printf '%s\nfonts-liberation\n' "$wanted" | sort -u | tr '\n' ' ')
    depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u | tr '\n' ' ')
    [ "$wanted" = "$depends" ] || kw_fail "Depends is '$depends', the programs need '$wanted'"
    ;;
*) kw_fail "unknown mode $mode" ;;
esac

# The files in their places.
for program in kachelwerk kachelwerk-edit kachelwerk-sim; do
    [ -x "$root/lib/kachelwerk/$program" ] || kw_fail "no $root/lib/kachelwerk/$program"
done
for exe in "$root"/lib/kachelwerk/kachelwerk*; do
    program=$(basename "$exe")
    [ "$(readlink -f "$root/bin/$program")" = "$(readlink -f "$exe")" ] || kw_fail "bin/$program does not lead to $exe"
    gzip -t "$root/share/man/man6/$program.6.gz" 2>/dev/null || kw_fail "no man page for $program"
    zcat "$root/share/man/man6/$program.6.gz" | grep -q "^\.TH ${program^^} 6" || kw_fail "the man page of $program has no title"
done
for d in GUI Maps Objekte Sprites Tiles; do
    [ -d "$root/lib/kachelwerk/$d" ] || kw_fail "the pack's $d folder is not installed"
done
[ ! -e "$root/lib/kachelwerk/data_pack.manifest" ] || kw_fail "the build's pack manifest was installed"
desktop="$root/share/applications/kachelwerk.desktop"
[ -f "$desktop" ] || kw_fail "no desktop entry"
command=$(sed -n 's/^Exec=//p' "$desktop")
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -n "$command" ] || kw_fail "the desktop entry has no Exec line"
for size in 48 256; do
    png="$root/share/icons/hicolor/${size}x$size/apps/$icon.png"
    [ "$(head -c 8 "$png" 2>/dev/null | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || kw_fail "no $png"
    [ "$(od -An -tx1 -j16 -N8 "$png" | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] || kw_fail "$png is not $size x $size"
done

# The runner, headless, started from elsewhere: it finds the installed pack
# beside its real executable.
out=$(cd / && printf 'frames 3\ninfo\n' | "$root/bin/kachelwerk-sim" 2>"$KW_TMP/sim.err") ||
    { cat "$KW_TMP/sim.err" >&2; kw_fail "the installed kachelwerk-sim failed"; }
grep -q '"file_name":"TestMap.map"\|"tile_width":64' <<<"$out" || kw_fail "the installed runner read no pack: $out"

# The game as a user who may not write the program folder (nobody), started
# by the desktop entry's command; its home is the test's.
home="$KW_TMP/home"
mkdir -p "$home"
chown nobody: "$home"
user_folder="$home/.local/share/kachelwerk"
kw_start_xvfb 1280 1024
(
    cd "$home" &&
        exec env -i PATH="$root/bin:/usr/bin:/bin" HOME="$home" DISPLAY="$DISPLAY" \
            setpriv --reuid=nobody --regid=nogroup --clear-groups -- $command
) >"$KW_TMP/stdout.txt" 2>"$KW_STDERR" &
KW_PID=$!
KW_PIDS+=("$KW_PID")
kw_wait_window 20
kw_settle 2
xdotool mousemove --window "$KW_WINDOW" 100 100 || kw_fail "xdotool mousemove"
sleep 0.3
kw_hold Return 0.7
shot="$user_folder/ScreenShot.bmp"
for _ in $(seq 1 50); do
    [ -f "$shot" ] && info=$("$probe" "$shot" 2>/dev/null) && break
    sleep 0.1
done
[ -f "$shot" ] || kw_fail "no ScreenShot.bmp in the user folder $user_folder"
[ "$info" = "1280 1024 24" ] || kw_fail "the screenshot reads as '$info'"
[ "$(stat -c %U "$shot")" = nobody ] || kw_fail "the screenshot does not belong to the player"
[ ! -e "$root/lib/kachelwerk/ScreenShot.bmp" ] || kw_fail "a screenshot was written into the program folder"
grep -qF "ScreenShot.bmp gespeichert in $user_folder" "$KW_STDERR" || kw_fail "standard error does not say where the screenshot went"
kw_hold Escape 0.3
kw_wait_exit 10
[ "$KW_STATUS" -eq 0 ] || kw_fail "exit status $KW_STATUS after Escape, expected 0"
echo "PASS: $mode: files in place, runner headless, the game from its desktop entry, screenshot in the user folder"
