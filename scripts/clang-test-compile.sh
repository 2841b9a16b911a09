#!/bin/sh
# Compiler launcher of the plain build's test programs, header checks and
# (in CI's build) benchmarks (ct_compile_as_test_code, ct_make_header_checks
# in cmake/Project.cmake): clang-test-compile.sh [CCACHE] G++ ARGUMENTS...
# compiles the test sources with clang++ in place of the g++ the build names,
# through ccache when it is given. clang's -O0 code generation takes about
# half of g++'s time on the test batches, which are most of the build; the
# code under test stays g++'s. Options only g++ knows are left out.
cache=
case $1 in
  *ccache) cache=$1; shift ;;
esac
shift
# A precompiled header is made afresh: clang reads an existing <header>.gch
# beside a header named by -include as that header, so the one an earlier
# compile left at the output would become the start of the new one.
header= output= next=
for arg in "$@"; do
  shift
  if [ -n "$next" ]; then output=$arg; next=; fi
  case $arg in
    -Wno-subobject-linkage) continue ;;
    -o) next=1 ;;
    c++-header) header=1 ;;
  esac
  set -- "$@" "$arg"
done
if [ -n "$header" ] && [ -n "$output" ]; then rm -f "$output"; fi
exec $cache clang++ "$@"
