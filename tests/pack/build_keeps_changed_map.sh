#!/usr/bin/env bash
# The build's data pack rule (cmake/DataPack.cmake, the one the real build
# uses) in a project of its own: a map changed by hand survives a build after
# the map generator changed, and reset_data_pack (make reset-pack) writes the
# default again.
# Usage: build_keeps_changed_map.sh MAKE_DATA_PACK SOURCE_DIR
set -euo pipefail
tool=$1 src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir -p "$tmp/project"
cp "$tool" "$tmp/tool"
cat > "$tmp/project/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(pack_rule NONE)
include($src/cmake/DataPack.cmake)
kw_data_pack_rules($tmp/tool $tmp/bin)
CMAKE
cmake -S "$tmp/project" -B "$tmp/build" >/dev/null
cmake --build "$tmp/build" >/dev/null
map=$tmp/bin/Maps/TestMap.map
[ -f "$map" ] || fail "the first build wrote no map"
cp "$map" "$tmp/default.map"

# The user's own map: the first row painted with houses.
{ printf '001%.0s' $(seq 100); printf '\r\n'; tail -c +303 "$tmp/default.map"; } > "$tmp/user.map"
cp "$tmp/user.map" "$map"

# The generator changes: the rebuilt tool writes another start map.
printf '#!/bin/sh\nexec "%s" --map-seed 7 "$@"\n' "$tool" > "$tmp/tool"
chmod +x "$tmp/tool"
touch -d '2000-01-01' "$tmp/build/data_pack.stamp"
out=$(cmake --build "$tmp/build" 2>&1)
cmp -s "$map" "$tmp/user.map" || fail "the build overwrote the changed map"
grep -qF "kept Maps/TestMap.map" <<<"$out" || fail "the build did not say it kept the map: $out"

cmake --build "$tmp/build" --target reset_data_pack >/dev/null
"$tool" --map-seed 7 "$tmp/fresh" >/dev/null
cmp -s "$map" "$tmp/fresh/Maps/TestMap.map" || fail "reset_data_pack did not write the new default map"
cmp -s "$map" "$tmp/default.map" && fail "the changed generator wrote the same map"
echo "kept the changed map through a generator change; reset wrote the new default"
