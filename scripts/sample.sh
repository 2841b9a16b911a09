#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job on a sample it makes.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build"
# Until the programs arrive, the sample run is the basic library's test program.
"$build"/tests/Es/es_platform_tests
