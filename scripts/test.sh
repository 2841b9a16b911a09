#!/usr/bin/env bash
# Installs what is needed, builds everything with its tests and runs them.
# A plain g++ build: the libraries compile in unity batches and every one of
# their headers on its own (ct_header_check in cmake/Project.cmake), so a
# header that forgets an include fails here.
set -euo pipefail
source "$(dirname "$0")/build-env.sh"
INSTALL_TEST_TOOLS=1 ./scripts/install-deps.sh
build=${BUILD_DIR:-build}
start=$(date +%s)
# The benchmarks are built to run once each (CT_BENCH_SMOKE_BUILD: their own
# code unoptimised, as the tests'), not to be measured.
cmake -S . -B "$build" -G Ninja -DCT_BUILD_BENCH=ON -DCT_BENCH_SMOKE_BUILD=ON "-DCT_WERROR=$CT_WERROR" >/dev/null
cmake --build "$build" -j "$CT_JOBS"
built=$(date +%s)
# Each test program runs as a few GoogleTest shards rather than as one
# process per test (see ct_test in cmake/Project.cmake): starting a process
# costs more than most tests take. CTest gets one job more than the
# processors: the slow watchdog test mostly waits, and it starts first.
CT_TEST_SHARDS=${CT_TEST_SHARDS:-4} ctest --test-dir "$build" --output-on-failure -j "$((CT_JOBS + 1))"
done_=$(date +%s)
echo "build time: $((built - start)) s, test time: $((done_ - built)) s"
