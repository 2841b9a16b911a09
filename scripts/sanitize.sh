#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs them; then the tests labelled "threads" under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
start=$(date +%s)
cmake -S . -B build-asan -G Ninja -DCT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
mid=$(date +%s)
echo "sanitizer build and tests: $((mid - start)) s"
cmake -S . -B build-tsan -G Ninja -DCT_TSAN=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-tsan --target thread_tests
ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -L threads --no-tests=ignore
echo "thread sanitizer build and tests: $(( $(date +%s) - mid)) s"
