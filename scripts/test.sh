#!/usr/bin/env bash
# Installs what is needed, builds everything with its tests and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."
INSTALL_TEST_TOOLS=1 ./scripts/install-deps.sh
build=${BUILD_DIR:-build}
start=$(date +%s)
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build"
built=$(date +%s)
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
done_=$(date +%s)
echo "build time: $((built - start)) s, test time: $((done_ - built)) s"
