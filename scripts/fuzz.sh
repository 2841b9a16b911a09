#!/usr/bin/env bash
# Runs every libFuzzer target for a few seconds on its seed corpus, as many at
# once as there are processors. The targets come from the sanitizer build of
# scripts/sanitize.sh (built here if that has not run).
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
export FUZZ_SECONDS=${FUZZ_SECONDS:-10}
export CT_SANITIZER_BUILD
export ASAN_OPTIONS=detect_leaks=1
start=$(date +%s)
configure_sanitizer_build
targets=$(tr ';' ' ' < "$CT_SANITIZER_BUILD/fuzz-targets.txt")
# shellcheck disable=SC2086
cmake --build "$CT_SANITIZER_BUILD" -j "$CT_JOBS" --target $targets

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
