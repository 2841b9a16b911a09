#!/bin/sh
# Compiler launcher of the plain build's test programs (ct_test in
# cmake/Project.cmake): clang-test-compile.sh [CCACHE] G++ ARGUMENTS...
# compiles the test sources with clang++ in place of the g++ the build names,
# through ccache when it is given. clang's -O0 code generation takes about
# half of g++'s time on the test batches, which are most of the build; the
# code under test stays g++'s. Options only g++ knows are left out.
cache=
case $1 in
  *ccache) cache=$1; shift ;;
esac
shift
for arg in "$@"; do
  shift
  case $arg in
    -Wno-subobject-linkage) ;;
    *) set -- "$@" "$arg" ;;
  esac
done
exec $cache clang++ "$@"
