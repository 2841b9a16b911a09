#!/usr/bin/env bash
# Builds every libFuzzer target with clang, ASan and UBSan, and runs each for a
# few seconds on its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-10}
start=$(date +%s)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCT_BUILD_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=$(tr ';' ' ' < build-fuzz/fuzz-targets.txt)
# shellcheck disable=SC2086
cmake --build build-fuzz --target $targets
export ASAN_OPTIONS=detect_leaks=1
for t in $targets; do
  corpus=fuzz/corpus/$t
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
  echo "fuzzing $t for ${seconds}s"
  ./build-fuzz/fuzz/$t -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "$work" >"$work.log" 2>&1 \
    || { tail -50 "$work.log"; echo "fuzz target $t failed"; exit 1; }
  rm -rf "$work" "$work.log"
done
echo "fuzzing: $(( $(date +%s) - start)) s"
