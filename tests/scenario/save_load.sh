#!/usr/bin/env bash
# The runner's save and load in two processes: a game saved after 130
# frames and loaded by a fresh runner goes on with the same dumps and the
# same screen as the runner that never stopped; a damaged save is refused.
# Usage: save_load.sh KACHELWERK_SIM DATA_DIR
set -euo pipefail
sim=$1 data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The clock starts at 1000 and 130 frames of 10 ms pass before the save.
cat > "$work/first.sim" <<SIM
mouse_object 1
hold left
frames 1
release left
mouse_tile 30 30
hold right
frames 2
release right
mouse 300 5
frames 127
save $work/game.sav
mouse 1279 500
frames 60
dump
shot $work/first.bmp
SIM
cat > "$work/second.sim" <<SIM
mouse 300 5
load $work/game.sav
mouse 1279 500
frames 60
dump
shot $work/second.bmp
SIM
"$sim" --data "$data" --clock 1000 "$work/first.sim" > "$work/first.out"
"$sim" --data "$data" --clock 2300 "$work/second.sim" > "$work/second.out"
grep -q '"event":"saved"' "$work/first.out" || { echo "not saved:"; cat "$work/first.out"; exit 1; }
grep -q '"event":"loaded"' "$work/second.out" || { echo "not loaded:"; cat "$work/second.out"; exit 1; }
diff <(grep '"frame"' "$work/first.out") <(grep '"frame"' "$work/second.out")
cmp "$work/first.bmp" "$work/second.bmp"

# Cut short: refused with the reason, and the game goes on from start-up.
head -c 100 "$work/game.sav" > "$work/cut.sav"
printf 'load %s\ndump\n' "$work/cut.sav" | "$sim" --data "$data" > "$work/cut.out"
grep -q '"event":"not_loaded".*"reason":"Spielstand beschädigt"' "$work/cut.out" || { cat "$work/cut.out"; exit 1; }
grep -q '"frame":0' "$work/cut.out"
printf 'load %s\n' "$work/missing.sav" | "$sim" --data "$data" | grep -q '"reason":"Kein Spielstand gefunden"'
echo "save and load: same dumps and screen after 60 frames; damaged and missing saves refused"
