#!/usr/bin/env python3
"""Builds a small library with the project's build rules (cmake/Project.cmake):
its two sources form one unity batch, in which the second source's header
compiles only because the first source included what that header lacks. The
build must fail on that header all the same (each header is compiled on its
own), and pass once the header includes what it uses. A header that
includes another before its first line builds on that one's check; one
that uses a type before the line that includes it is still checked alone and
fails.

Usage: headerCheckTest.py <C++ compiler>"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

TREE = {
    "CMakeLists.txt": ("cmake_minimum_required(VERSION 3.25)\nproject(HeaderCheckTree CXX)\n"
                       "set(CMAKE_CXX_STANDARD 20)\n"
                       f'include("{ROOT}/cmake/Project.cmake")\n'
                       "add_subdirectory(Demo)\n"),
    "Demo/CMakeLists.txt": "ct_library(Demo)\n",
    "Demo/first.cpp": '#include <vector>\n#include "Demo/first.hpp"\nint First() { return 1; }\n',
    "Demo/first.hpp": "#pragma once\nint First();\n",
    # Uses std::vector without including <vector>.
    "Demo/second.hpp": "#pragma once\ninline int Count(const std::vector<int> &v) { return int(v.size()); }\n",
    "Demo/second.cpp": '#include "Demo/second.hpp"\nint Second() { return Count({1, 2}); }\n',
    "Demo/base.hpp": "#pragma once\nstruct Base { int value = 0; };\n",
    "Demo/derived.hpp": '#pragma once\n#include "Demo/base.hpp"\nstruct Derived : Base {};\n',
    # Uses Base before the line that includes it.
    "Demo/late.hpp": '#pragma once\ninline int Value(const Base &b) { return b.value; }\n#include "Demo/base.hpp"\n',
}
LATE_FIXED = '#pragma once\n#include "Demo/base.hpp"\ninline int Value(const Base &b) { return b.value; }\n'


def write(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def build(source, binary, compiler):
    subprocess.run(["cmake", "-S", source, "-B", binary, "-G", "Ninja",
                    f"-DCMAKE_CXX_COMPILER={compiler}"], check=True, capture_output=True)
    # Every check runs (-k 0): the tree holds two faulty headers at first, and
    # with few processors the build would otherwise stop at whichever failed
    # first.
    return subprocess.run(["cmake", "--build", binary, "--", "-k", "0"], capture_output=True, text=True)


def derived_shares_base_check(binary):
    """Demo/derived.hpp, which includes Demo/base.hpp first, is checked after
    Demo/base.hpp in one source (a chain, g++), or after the precompiled
    header that the check of Demo/base.hpp makes (a tree, clang)."""
    with open(os.path.join(binary, "header_check", "Demo", "derived.hpp.cpp")) as f:
        if f.read() == '#include "Demo/base.hpp"\n#include "Demo/derived.hpp"\n':
            return True
    with open(os.path.join(binary, "build.ninja")) as f:
        edges = f.read().split("\nbuild ")
    derived = [e for e in edges if e.split(":", 1)[0].endswith("header_check/Demo/derived.hpp.cpp.o")]
    return len(derived) == 1 and re.search(r"-include-pch \S*header_check/Demo/base\.hpp\.cpp\.o", derived[0]) is not None


def main():
    compiler = sys.argv[1] if len(sys.argv) > 1 else "c++"
    work = tempfile.mkdtemp(prefix="header-check-")
    try:
        source, binary = os.path.join(work, "src"), os.path.join(work, "build")
        write(source, TREE)
        failed = build(source, binary, compiler)
        if failed.returncode == 0:
            print("FAIL: the build passed although Demo/second.hpp lacks <vector>")
            return 1
        if "header_check/Demo/second.hpp.cpp" not in failed.stdout:
            print("FAIL: the build failed, but not on the check of Demo/second.hpp:\n" + failed.stdout)
            return 1
        batch = os.path.join(binary, "unity", "Demo_archive", "batch_0.cpp")
        if not os.path.exists(batch):
            print("FAIL: the library was not built as a unity batch")
            return 1
        write(source, {"Demo/second.hpp": "#pragma once\n#include <vector>\n" +
                       TREE["Demo/second.hpp"].split("\n", 1)[1]})
        late = build(source, binary, compiler)
        if late.returncode == 0 or "header_check/Demo/late.hpp.cpp" not in late.stdout:
            print("FAIL: Demo/late.hpp uses Base before including it, and its check did not fail:\n" + late.stdout)
            return 1
        write(source, {"Demo/late.hpp": LATE_FIXED})
        passed = build(source, binary, compiler)
        if passed.returncode != 0:
            print("FAIL: the build fails with every header complete:\n" + passed.stdout)
            return 1
        if not derived_shares_base_check(binary):
            print("FAIL: the check of Demo/derived.hpp does not build on that of Demo/base.hpp")
            return 1
        print("ok: the header that lacks an include fails the build; complete, it passes")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
