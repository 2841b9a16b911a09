#!/usr/bin/env bash
# Builds everything, the fuzz targets included, with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs the tests; then the tests labelled
# "threads" under ThreadSanitizer (clang too). The engine's test program links
# the plain build's test objects, which are built first when they are not
# there yet.
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
start=$(date +%s)
# The test objects the sanitizer build links from the plain build (nothing to
# do after scripts/test.sh).
cmake -S . -B "$CT_PLAIN_BUILD" -G Ninja "-DCT_WERROR=$CT_WERROR" >/dev/null
cmake --build "$CT_PLAIN_BUILD" -j "$CT_JOBS" --target plain_test_objects
configure_sanitizer_build
cmake --build "$CT_SANITIZER_BUILD" -j "$CT_JOBS"
built=$(date +%s)
ctest --test-dir "$CT_SANITIZER_BUILD" --output-on-failure -j "$((CT_JOBS + 1))"
mid=$(date +%s)
echo "sanitizer build: $((built - start)) s, tests: $((mid - built)) s"
# The same compiler and unity build as the build above, at -O1: it builds
# only the programs of the threaded tests, whose compile time -O1 hardly
# raises, while at -O0 their runs under ThreadSanitizer take twice as long.
tsan_flags="-O1 -gline-tables-only"
CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCT_TSAN=ON -DCMAKE_UNITY_BUILD=ON \
  "-DCT_WERROR=$CT_WERROR" \
  "-DCMAKE_C_FLAGS_DEBUG=$tsan_flags" "-DCMAKE_CXX_FLAGS_DEBUG=$tsan_flags" >/dev/null
cmake --build build-tsan --target thread_tests -j "$CT_JOBS"
CT_TEST_SHARDS=${CT_TEST_SHARDS:-4} ctest --test-dir build-tsan --output-on-failure -j "$CT_JOBS" -L threads --no-tests=ignore
echo "thread sanitizer build and tests: $(( $(date +%s) - mid)) s"
