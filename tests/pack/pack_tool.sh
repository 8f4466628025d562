#!/usr/bin/env bash
# kachelwerk-pack as a pack maker runs it: a starter pack checks clean, its
# kinds file goes to text and back unchanged, a bad value in the text is
# refused with its line and leaves the kinds file as it was, and a pack with
# faults makes check fail.
# Usage: pack_tool.sh KACHELWERK_PACK
set -euo pipefail
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

"$tool" --help | grep -q "kinds-to-text DIR" || fail "--help lacks the commands"
"$tool" new "$tmp/pack" >/dev/null
"$tool" new "$tmp/pack" >/dev/null 2>&1 && fail "new wrote into a folder that is not empty"
"$tool" check "$tmp/pack" | grep -q "no problems" || fail "the starter pack does not check clean"

cp "$tmp/pack/Objekte/Data.dat" "$tmp/Data.dat"
rm "$tmp/pack/Objekte/Data.toml"
"$tool" kinds-to-text "$tmp/pack" >/dev/null
"$tool" text-to-kinds "$tmp/pack" >/dev/null
cmp -s "$tmp/pack/Objekte/Data.dat" "$tmp/Data.dat" || fail "the round trip changed Data.dat"

sed -i 's/^speed = 90$/speed = "fast"/' "$tmp/pack/Objekte/Data.toml"
set +e
out=$("$tool" text-to-kinds "$tmp/pack" 2>&1); status=$?
set -e
[ "$status" = 1 ] || fail "a bad value gave status $status"
grep -qE 'Data.toml: line [0-9]+: speed is a whole number' <<<"$out" || fail "no line and reason: $out"
cmp -s "$tmp/pack/Objekte/Data.dat" "$tmp/Data.dat" || fail "a refused text changed Data.dat"

rm "$tmp/pack/Sprites/NewZiel.bmp"
set +e
out=$("$tool" check "$tmp/pack"); status=$?
set -e
[ "$status" = 1 ] || fail "check of a broken pack gave status $status"
grep -qF "start-up shows \"Fehler\": \"Konnte Sprite 'Sprites\\NewZiel.bmp' nicht laden" <<<"$out" || fail "no box in: $out"
echo "new, check, kinds-to-text and text-to-kinds behave"
