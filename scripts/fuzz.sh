#!/usr/bin/env bash
# Runs every libFuzzer target on its seed corpus and fuzzes them for a few
# seconds each, as many at once as there are processors. The targets come from the sanitizer build of
# scripts/sanitize.sh (built here if that has not run).
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
export CT_SANITIZER_BUILD
export ASAN_OPTIONS=detect_leaks=1
start=$(date +%s)
configure_sanitizer_build
targets=$(tr ';' ' ' < "$CT_SANITIZER_BUILD/fuzz-targets.txt")
# The stage runs about CT_FUZZ_BUDGET seconds (default 120) however many
# targets there are. Every target runs on its seed corpus; the fuzzing time
# is shared out: each target fuzzes for its share of the processors' time,
# at least 1 and at most 10 seconds. libFuzzer stops a run only once a whole
# second more than it was given has passed since its start, so a second's
# fuzzing costs about two. When the budget cannot give every target that
# much, as many targets as it can fuzz for a second each, and the others
# only run on their corpus (a fraction of a second): which ones fuzz turns
# with the commit, so that successive commits fuzz them all in turn.
# FUZZ_SECONDS sets the time per target, and then every target fuzzes.
count=$(printf '%s\n' $targets | grep -c .)
budget=${CT_FUZZ_BUDGET:-120}
share=$(( budget * CT_JOBS / count - 1 ))
fuzzed=$count
if [ -n "${FUZZ_SECONDS:-}" ]; then
  :
elif [ "$share" -ge 1 ]; then
  FUZZ_SECONDS=$(( share > 10 ? 10 : share ))
else
  FUZZ_SECONDS=1
  # About a second for a corpus run (the engine's targets take most of it
  # to start), two for a target that fuzzes.
  fuzzed=$(( budget * CT_JOBS - count ))
  if [ "$fuzzed" -lt 0 ]; then fuzzed=0; elif [ "$fuzzed" -gt "$count" ]; then fuzzed=$count; fi
fi
export FUZZ_SECONDS
offset=0
if commit=$(git rev-parse --short=7 HEAD 2>/dev/null); then offset=$(( 16#$commit % count )); fi
# The targets in a fixed order, rotated by the commit; the first $fuzzed fuzz.
schedule=$(printf '%s\n' $targets | sort | awk -v n="$count" -v off="$offset" -v k="$fuzzed" \
  '{ t[NR - 1] = $0 } END { for (i = 0; i < n; ++i) print t[(i + off) % n], (i < k ? "fuzz" : "corpus") }')
if [ "$fuzzed" -eq "$count" ]; then
  echo "fuzzing $count targets for ${FUZZ_SECONDS}s each, $CT_JOBS at once"
else
  echo "fuzzing $fuzzed of $count targets for ${FUZZ_SECONDS}s each, the others on their corpus only, $CT_JOBS at once"
fi
# The targets of the same dependencies are one program; fuzz/<target> is a
# link to it named after the target.
cmake --build "$CT_SANITIZER_BUILD" -j "$CT_JOBS" --target fuzz_programs

# Fuzzes one target in a scratch copy of its corpus, or with "corpus" only
# runs it on that corpus; shows the end of its log when it finds a fault.
fuzz_one() {
  local t=$1 mode=$2 work limit
  work=$(mktemp -d)
  if [ -d "fuzz/corpus/$t" ]; then cp -r "fuzz/corpus/$t"/. "$work"/; fi
  if [ "$mode" = fuzz ]; then limit=-max_total_time="$FUZZ_SECONDS"; else limit=-runs=0; fi
  if "./$CT_SANITIZER_BUILD/fuzz/$t" "$limit" -rss_limit_mb=2048 -timeout=10 \
       "$work" >"$work.log" 2>&1; then
    if [ "$mode" = fuzz ]; then echo "fuzzed $t for ${FUZZ_SECONDS}s"; else echo "ran $t on its corpus"; fi
    rm -rf "$work" "$work.log"
  else
    tail -50 "$work.log"
    echo "fuzz target $t failed (corpus and log kept in $work)"
    return 1
  fi
}
export -f fuzz_one
# shellcheck disable=SC2086
printf '%s\n' "$schedule" | xargs -P "$CT_JOBS" -L 1 bash -c 'fuzz_one "$@"' _
echo "fuzzing: $(( $(date +%s) - start)) s"
