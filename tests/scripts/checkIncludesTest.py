#!/usr/bin/env python3
"""Runs scripts/check-includes.py on small trees it makes: a tree that keeps
its layers passes, and each fault of a table makes the check fail and name
the offending file."""

import os
import shutil
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                     "check-includes.py")

# Low <- Mid <- Top, a program over Top linked whole, tests and a fuzz target.
GOOD_TREE = {
    "CMakeLists.txt": "set(CT_CODE_FOLDERS\n  Low Mid Top Grp\n  app\n)\n",
    "Low/CMakeLists.txt": "ct_library(Low)\n",
    "Low/low.hpp": "#pragma once\n",
    "Low/low.cpp": '#include "Low/low.hpp"\n',
    "Mid/CMakeLists.txt": "# Middle layer\nct_library(Mid DEPS Low)\n",
    "Mid/mid.hpp": '#pragma once\n#include "Low/low.hpp"\n',
    "Top/CMakeLists.txt": "set(top_deps Mid)\nct_library(Top FOLDERS Part DEPS ${top_deps})\n",
    "Top/top.hpp": '#pragma once\n#include "Mid/mid.hpp"\n',
    # Two layers down, through Mid; a header beside the file by its plain name.
    "Top/Part/part.cpp": '#include "Low/low.hpp"\n#include "part.hpp"\n',
    "Top/Part/part.hpp": "#pragma once\n",
    # One library of three folders: Ga and Gb call each other, Gc uses Ga.
    "Grp/CMakeLists.txt": ("set(parts Ga Gb Gc)\nforeach(p IN LISTS parts)\n  add_subdirectory(${p})\n"
                           "endforeach()\nct_library(Grp FOLDERS ${parts} DEPS Mid)\n"),
    "Grp/Ga/CMakeLists.txt": "ct_folder(USES Gb)\n",
    "Grp/Gb/CMakeLists.txt": "ct_folder(USES Ga)\n",
    "Grp/Gc/CMakeLists.txt": "ct_folder(USES Ga)\n",
    "Grp/Ga/a.hpp": '#pragma once\n#include "Grp/Gb/b.hpp"\n#include "Low/low.hpp"\n',
    "Grp/Gb/b.hpp": '#pragma once\n#include "Grp/Ga/a.hpp"\n',
    "Grp/Gc/c.cpp": '#include "Grp/Ga/a.hpp"\n#include "Mid/mid.hpp"\n',
    "app/CMakeLists.txt": ("add_library(AppCore STATIC core.cpp)\n"
                           "target_link_libraries(AppCore PUBLIC Top)\n"
                           "add_executable(app main.cpp)\n"
                           'target_link_libraries(app PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,AppCore>")\n'
                           "target_link_libraries(AppCore PUBLIC Grp)\n"),
    "app/core.cpp": '#include "Top/top.hpp"\n#include "Grp/Gc/c.hpp"\n#include <vector>\n',
    "Grp/Gc/c.hpp": "#pragma once\n",
    "app/main.cpp": '#include "Low/low.hpp"\n',
    "tests/support/CMakeLists.txt": "add_library(ct_test_support STATIC help.cpp)\n",
    "tests/support/help.hpp": "#pragma once\n",
    "tests/Mid/CMakeLists.txt": "ct_test(mid_tests LABEL mid DEPS Mid)\n",
    "tests/Mid/midTest.cpp": ('#include "Low/low.hpp"\n#include "tests/support/help.hpp"\n'
                              '#include "tests/Low/lowHelp.hpp"\n'),
    "tests/Low/CMakeLists.txt": "ct_test(low_tests LABEL low DEPS Low)\n",
    "tests/Low/lowHelp.hpp": '#include "Low/low.hpp"\n',
    "fuzz/mid.cmake": "ct_fuzz(mid_fuzz SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/midFuzz.cpp DEPS Mid)\n",
    "fuzz/midFuzz.cpp": '#include "Low/low.hpp"\n',
    "README.md": ("# Tree\n\n## Map of the code\n\n| Layer | Folder | What |\n|---|---|---|\n"
                  "| Bottom | `Low`, `Mid/` | base |\n| Group b | `Grp/Gb` | x |\n| Group a | `Grp/Ga` | x |\n"
                  "| Group c | `Grp/Gc` | x |\n| Top | `Top`, `app/` | rest |\n\n## Other\n"
                  "| x | `app` | x |\n"),
}

# (what the case shows, files changed or added (None removes one), a text the
# report must hold)
BAD_CASES = [
    ("a lower layer includes a higher one",
     {"Low/low.cpp": '#include "Top/top.hpp"\n'}, "Low/low.cpp:1:"),
    ("a folder includes one it does not depend on",
     {"Mid/mid.cpp": '// text\n#include "app/core.hpp"\n'}, "Mid/mid.cpp:2:"),
    ("tests include more than their library depends on",
     {"tests/Low/lowTest.cpp": '#include "Mid/mid.hpp"\n'}, "tests/Low/lowTest.cpp:1:"),
    ("tests include the helpers of tests their library does not depend on",
     {"tests/Low/lowTest.cpp": '#include "tests/Mid/midHelp.hpp"\n'}, "tests/Low/lowTest.cpp:1:"),
    ("a fuzz target includes more than its DEPS",
     {"fuzz/midFuzz.cpp": '#include "Top/top.hpp"\n'}, "fuzz/midFuzz.cpp:1:"),
    ("the folder list puts a folder before one it depends on",
     {"CMakeLists.txt": "set(CT_CODE_FOLDERS\n  Low Top Mid\n  app\n)\n"},
     "lists Mid after Top"),
    ("the folder list names a folder that does not exist",
     {"CMakeLists.txt": "set(CT_CODE_FOLDERS\n  Low Mid Gone Top\n  app\n)\n"},
     "names Gone, which does not exist"),
    ("a code folder is not in the folder list",
     {"CMakeLists.txt": "set(CT_CODE_FOLDERS\n  Low Mid Top\n)\n"}, "does not list app"),
    ("the README's map puts a folder above one that depends on it",
     {"README.md": ("## Map of the code\n\n| Layer | Folder | What |\n|---|---|---|\n"
                    "| Bottom | `Low` | base |\n| Top | `Top`, `app/` | rest |\n| Side | `Mid` | x |\n")},
     "puts Mid in a layer above Top"),
    ("the README's map leaves out a folder",
     {"README.md": ("## Map of the code\n\n| Layer | Folder | What |\n|---|---|---|\n"
                    "| Bottom | `Low`, `Mid` | base |\n| Top | `Top` | rest |\n")},
     "does not name app"),
    ("a folder of a library includes a sibling it does not name",
     {"Grp/Gc/c.cpp": '#include "Grp/Gb/b.hpp"\n'}, "which Grp/Gc does not name in ct_folder"),
    ("a folder of a library reaches a sibling only through another sibling",
     {"Grp/Gc/c.cpp": '#include "Grp/Ga/a.hpp"\n#include "Grp/Gb/b.hpp"\n'}, "Grp/Gc/c.cpp:2:"),
    ("a folder of a library names a folder that is none of the library's",
     {"Grp/Gc/CMakeLists.txt": "ct_folder(USES Ga Gone)\n"}, "ct_folder names Grp/Gone"),
    ("the README's map puts a sibling below one that uses it without a use back",
     {"README.md": ("## Map of the code\n\n| Layer | Folder | What |\n|---|---|---|\n"
                    "| Bottom | `Low`, `Mid/` | base |\n| Group c | `Grp/Gc` | x |\n"
                    "| Group a | `Grp/Ga` | x |\n| Group b | `Grp/Gb` | x |\n| Top | `Top`, `app/` | rest |\n")},
     "puts Grp/Ga in a layer above Grp/Gc"),
    ("the README's map leaves out a folder of a library",
     {"README.md": ("## Map of the code\n\n| Layer | Folder | What |\n|---|---|---|\n"
                    "| Bottom | `Low`, `Mid/` | base |\n| Group a | `Grp/Ga`, `Grp/Gb` | x |\n"
                    "| Top | `Top`, `app/` | rest |\n")},
     "does not name Grp/Gc"),
    ("a row of the README's map is too long",
     {"README.md": ("## Map of the code\n\n| Layer | Folder | What |\n|---|---|---|\n"
                    "| Bottom | `Low`, `Mid/` | base |\n| Group | `Grp/Ga`, `Grp/Gb`, `Grp/Gc` | x |\n"
                    "| Top | `Top`, `app/` | " + "rest " * 120 + "|\n")},
     "the map's row 'Top' has"),
    ("a dependency the library no longer declares",
     {"Top/CMakeLists.txt": "ct_library(Top FOLDERS Part DEPS Low)\n"}, "Top/top.hpp:2:"),
]


def make_tree(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        if text is None:
            if os.path.exists(path):
                os.remove(path)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)


def run_check(root):
    result = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return result.returncode, result.stdout + result.stderr


def main():
    failures = []
    with tempfile.TemporaryDirectory() as temp:
        good = os.path.join(temp, "good")
        make_tree(good, GOOD_TREE)
        code, output = run_check(good)
        if code != 0:
            failures.append(f"the good tree failed the check:\n{output}")
        # A build folder inside the tree is not checked.
        make_tree(good, {"build/CMakeCache.txt": "", "build/gen/x.cpp": '#include "Top/top.hpp"\n'})
        code, output = run_check(good)
        if code != 0:
            failures.append(f"a build folder was checked:\n{output}")

        for index, (what, changes, expected) in enumerate(BAD_CASES):
            root = os.path.join(temp, f"bad{index}")
            make_tree(root, GOOD_TREE)
            make_tree(root, changes)
            code, output = run_check(root)
            if code != 1 or expected not in output:
                failures.append(f"{what}: exit {code}, expected 1 and \"{expected}\" in:\n{output}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(BAD_CASES)} bad trees and one good tree checked; {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
