#!/usr/bin/env bash
# Runs a command (the steps of `make test`) with its output shown and kept in
# LOG, then ends with one line for the whole run: how many tests passed and
# failed over every ctest run, the browser checks, the ThreadSanitizer run of
# the unit tests and the fuzz targets, and how long it took. The exit status is the command's,
# and non-zero whenever a test failed.
# Usage: bash tests/summarise_run.sh LOG FUZZ_BUILD -- COMMAND...
set -u
log=$1 fuzz_build=$2
shift 3
mkdir -p "$(dirname "$log")"
start=$(date +%s)
"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
seconds=$(( $(date +%s) - start ))

passed=0 failed=0
# ctest: "97% tests passed, 3 tests failed out of 316", once a run.
while read -r failed_here total; do
    passed=$((passed + total - failed_here))
    failed=$((failed + failed_here))
done < <(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$log")
# The browser checks: "all 12 browser checks passed" or "3 of 12 browser
# checks failed".
while read -r f total; do
    passed=$((passed + total - f))
    failed=$((failed + f))
done < <(sed -n -e 's/^all \([0-9]*\) browser checks passed$/0 \1/p' \
                -e 's/^\([0-9]*\) of \([0-9]*\) browser checks failed$/\1 \2/p' "$log")
# The unit tests under ThreadSanitizer (after make's echo of their command):
# GoogleTest's closing lines.
tsan=$(sed -n '/^TSAN_OPTIONS=/,$p' "$log")
if [ -n "$tsan" ]; then
    p=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' <<<"$tsan" | tail -1)
    f=$(sed -n 's/^\[  FAILED  \] \([0-9]*\) tests\{0,1\}, listed below.*/\1/p' <<<"$tsan" | tail -1)
    passed=$((passed + ${p:-0}))
    failed=$((failed + ${f:-0}))
fi
# Fuzz targets: each run that wrote its closing statistics counts, failed
# when its log holds a finding.
for t in $(sed -n 's/^\(fuzz_[a-z_]*\): .*/\1/p' "$log"); do
    if grep -q -E '^==[0-9]+==ERROR|^ERROR: libFuzzer|^SUMMARY: ' "$fuzz_build/fuzz-$t.log" 2>/dev/null; then
        failed=$((failed + 1))
    else
        passed=$((passed + 1))
    fi
done
# A step that failed before its tests could report (a build, a crash) is a
# failure of its own.
if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
[ "$failed" -eq 0 ] || [ "$status" -ne 0 ] || status=1
printf 'make test: %d passed, %d failed in %dm%02ds\n' "$passed" "$failed" $((seconds / 60)) $((seconds % 60))
exit "$status"
