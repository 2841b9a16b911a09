# Sourced by the build scripts: moves to the clone's root and sets what every
# build shares.
#  - ccache keeps its cache outside the clone, so a later run on this machine,
#    from this clone or another, reuses it. Paths are hashed relative to the
#    clone (CCACHE_BASEDIR) and the build folder is left out of the hash of
#    objects with debug information (CCACHE_NOHASHDIR), so two clones in
#    different folders share their objects.
#  - Depend mode: ccache takes the headers a source used from the compiler's
#    own dependency file (-MD, which Ninja asks for) instead of running the
#    preprocessor once more on every miss, which a build from scratch pays on
#    every source.
#  - CT_JOBS, the number of parallel jobs, defaults to the processors this
#    process may run on (so `taskset -c 0,1` means two).
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ccache}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1
export CCACHE_DEPEND=1
CT_JOBS=${CT_JOBS:-$(nproc)}
#  - CT_WERROR (ON or OFF): compiler warnings are errors; on by default under
#    CI=true (.ci/run sets it), so a new warning fails CI with both compilers.
if [ -z "${CT_WERROR:-}" ]; then
  if [ "${CI:-}" = true ]; then CT_WERROR=ON; else CT_WERROR=OFF; fi
fi

# The clang build with AddressSanitizer and UndefinedBehaviorSanitizer that
# serves both the sanitizer test run and the fuzz targets. It is a unity build:
# include faults are caught by the plain build of scripts/test.sh. -O0 with
# line tables only: the instrumented engine compiles in a third of the time
# -O1 takes, which more than pays for its tests running about 2.6 times
# longer, and no check is optimised away (at -O1 a reference bound to null
# went unreported); the sanitizers' reports still name files and lines.
# The engine's test program links the test objects of the plain build
# (CT_PLAIN_BUILD, below; ct_test PLAIN_OBJECTS): its test code is not
# instrumented there, so compiling it again would only repeat that work.
CT_SANITIZER_BUILD=${CT_SANITIZER_BUILD:-build-asan}
CT_SANITIZER_FLAGS="-O0 -gline-tables-only"
CT_PLAIN_BUILD=${BUILD_DIR:-build}
configure_sanitizer_build() {
  CC=clang CXX=clang++ cmake -S . -B "$CT_SANITIZER_BUILD" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DCT_SANITIZE=ON -DCT_BUILD_FUZZ=ON -DCMAKE_UNITY_BUILD=ON "-DCT_WERROR=$CT_WERROR" \
    "-DCT_PLAIN_BUILD=$PWD/$CT_PLAIN_BUILD" \
    "-DCMAKE_C_FLAGS_DEBUG=$CT_SANITIZER_FLAGS" "-DCMAKE_CXX_FLAGS_DEBUG=$CT_SANITIZER_FLAGS" >/dev/null
}
