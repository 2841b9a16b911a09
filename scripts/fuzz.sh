#!/usr/bin/env bash
# Runs every libFuzzer target for a few seconds on its seed corpus, as many at
# once as there are processors. The targets come from the sanitizer build of
# scripts/sanitize.sh (built here if that has not run).
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
export CT_SANITIZER_BUILD
export ASAN_OPTIONS=detect_leaks=1
start=$(date +%s)
configure_sanitizer_build
targets=$(tr ';' ' ' < "$CT_SANITIZER_BUILD/fuzz-targets.txt")
# The stage runs about CT_FUZZ_BUDGET seconds (default 120) however many
# targets there are: each target gets its share of the processors' time, at
# least 1 and at most 10 seconds of fuzzing. A run takes about a second more
# than the time it is given (start-up, loading the corpus, the last report),
# and the share allows for it. FUZZ_SECONDS sets the time per target.
count=$(printf '%s\n' $targets | grep -c .)
budget=${CT_FUZZ_BUDGET:-120}
share=$(( budget * CT_JOBS / count - 1 ))
if [ "$share" -lt 1 ]; then share=1; elif [ "$share" -gt 10 ]; then share=10; fi
export FUZZ_SECONDS=${FUZZ_SECONDS:-$share}
echo "fuzzing $count targets for ${FUZZ_SECONDS}s each, $CT_JOBS at once"
# The targets of the same dependencies are one program; fuzz/<target> is a
# link to it named after the target.
cmake --build "$CT_SANITIZER_BUILD" -j "$CT_JOBS" --target fuzz_programs

# Fuzzes one target in a scratch copy of its corpus; shows the end of its log
# when it finds a fault.
fuzz_one() {
  local t=$1 work
  work=$(mktemp -d)
  if [ -d "fuzz/corpus/$t" ]; then cp -r "fuzz/corpus/$t"/. "$work"/; fi
  if "./$CT_SANITIZER_BUILD/fuzz/$t" -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -timeout=10 \
       "$work" >"$work.log" 2>&1; then
    echo "fuzzed $t for ${FUZZ_SECONDS}s"
    rm -rf "$work" "$work.log"
  else
    tail -50 "$work.log"
    echo "fuzz target $t failed (corpus and log kept in $work)"
    return 1
  fi
}
export -f fuzz_one
# shellcheck disable=SC2086
printf '%s\n' $targets | xargs -P "$CT_JOBS" -I{} bash -c 'fuzz_one {}'
echo "fuzzing: $(( $(date +%s) - start)) s"
