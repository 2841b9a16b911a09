#!/usr/bin/env python3
"""Checks that every #include "..." of project code stays inside the layers.

The allowed includes come from the CMake files themselves: each folder's
targets (ct_library, add_library, add_executable, ct_test) declare their
dependencies (DEPS of the helpers, target_link_libraries), and a folder may
include its own files and those of every folder it depends on, directly or
through other folders. Everything else fails the check.

- Code folders: the folder holding a CMakeLists.txt that declares a target
  owns every file below it, down to the next such folder.
- Tests (tests/<folder>/) are checked against the dependencies their test
  programs declare; they may also include the shared helpers in tests/support
  and the test helpers of any folder they depend on (tests/<dependency>/...).
- Fuzz targets and benchmarks (fuzz/*.cmake, bench/*.cmake) are checked per
  source file against the DEPS of the ct_fuzz/ct_bench call that builds it.
- Folders of one library: a library whose folders call each other is built
  by its parent folder (ct_library(... FOLDERS ...)), and each of those folders
  declares in its own CMakeLists.txt the sibling folders it includes
  (ct_folder(USES ...)). Such a folder may include its own files, those of the
  siblings it names (directly, not through them) and those of the folders its
  library depends on; a dependency that runs both ways is declared both ways.
  Whatever depends on the library may include every folder of it.
- The folder list CT_CODE_FOLDERS of the top-level CMakeLists.txt names only
  folders that exist, builds every code folder (directly, or through the
  add_subdirectory of a listed folder), and lists each folder after the
  folders it depends on.
- The map of the code in README.md (the table of layers under "## Map of the
  code", bottom layer first) names every code folder, and no folder depends
  on a folder of a higher layer, except on a sibling folder of its library
  that depends on it in turn (directly or through other siblings). The
  parent of such folders needs no row of its own. A row has at most 600
  characters.

Usage: check-includes.py [ROOT]   (default: the clone this script lies in)
Exit status 0 when all is well, 1 with one line per fault otherwise.
"""

import os
import re
import sys

SOURCE_EXTENSIONS = (".cpp", ".hpp", ".h", ".c", ".inl")
SKIPPED_DIRS = {".git", ".ci", "scripts", "cmake"}
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "DEPS", "LABEL", "DIR", "SOURCE", "SOURCES",
            "RECURSE", "FOLDERS", "STATIC", "SHARED", "OBJECT"}
COMMAND = re.compile(r"\b(ct_folder|ct_library|ct_test|ct_fuzz|ct_bench|add_library|add_executable|"
                     r"target_link_libraries|set|list|add_subdirectory)\s*\(([^()]*)\)", re.S)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
WHOLE_ARCHIVE = re.compile(r"^\$<LINK_LIBRARY:[A-Z_]+,([^>]+)>$")


def is_build_dir(root, rel):
    return os.path.exists(os.path.join(root, rel, "CMakeCache.txt"))


def walk(root):
    """Relative paths of every file below root, build folders left out."""
    for dirpath, dirnames, filenames in os.walk(root):
        rel_dir = os.path.relpath(dirpath, root)
        rel_dir = "" if rel_dir == "." else rel_dir
        dirnames[:] = sorted(
            d for d in dirnames
            if not d.startswith(".") and not (rel_dir == "" and d in SKIPPED_DIRS)
            and not is_build_dir(root, os.path.join(rel_dir, d)))
        for name in sorted(filenames):
            yield os.path.join(rel_dir, name) if rel_dir else name


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] if not line.lstrip().startswith("#") else ""
                     for line in text.splitlines())


def tokens(arguments, variables):
    for token in arguments.split():
        token = token.strip('"')
        if re.fullmatch(r"\$\{\w+\}", token) and token[2:-1] in variables:
            yield from tokens(" ".join(variables[token[2:-1]]), {})
            continue
        match = WHOLE_ARCHIVE.match(token)
        if match:
            yield match.group(1)
        elif "$" not in token and "::" not in token and token not in KEYWORDS:
            yield token


def parse_call(name, arguments, variables):
    """(target, dependencies, sources) of one call."""
    words = arguments.split()
    if not words:
        return None, [], []
    target = words[0]
    if name == "target_link_libraries":
        return target, list(tokens(" ".join(words[1:]), variables)), []
    deps, sources, mode = [], [], None
    for word in words[1:]:
        if word in KEYWORDS:
            mode = word
            continue
        if mode == "DEPS":
            deps.extend(tokens(word, variables))
        elif mode in ("SOURCE", "SOURCES"):
            sources.append(os.path.basename(word))
    if name == "ct_test":
        deps.append("ct_test_support")
    return target, deps, sources


class Layout:
    def __init__(self, root):
        self.root = root
        self.files = list(walk(root))
        self.target_folder = {}   # target -> folder that declares it
        self.folder_deps = {}     # folder -> declared dependency targets
        self.source_deps = {}     # fuzz/bench source path -> dependency targets
        self.code_folders = None  # CT_CODE_FOLDERS as written
        self.subdirectories = {}  # folder -> folders its CMakeLists.txt adds
        self.uses = {}            # folder of a library's folder group -> sibling folders it names
        for rel in self.files:
            base = os.path.basename(rel)
            folder = os.path.dirname(rel)
            if base == "CMakeLists.txt":
                self.read_cmake(rel, folder, per_source=False)
            elif base.endswith(".cmake") and folder in ("fuzz", "bench"):
                self.read_cmake(rel, folder, per_source=True)

    def read_cmake(self, rel, folder, per_source):
        with open(os.path.join(self.root, rel), encoding="utf-8", errors="replace") as f:
            text = strip_comments(f.read())
        variables = {}  # set() and list(APPEND) of this file, for ${name} in DEPS
        for match in COMMAND.finditer(text):
            name, arguments = match.group(1), match.group(2)
            words = arguments.split()
            if name == "set" and words:
                variables[words[0]] = words[1:]
                if rel == "CMakeLists.txt" and words[0] == "CT_CODE_FOLDERS":
                    self.code_folders = words[1:]
                continue
            if name == "add_subdirectory":
                if words and not per_source:
                    sub = words[0].replace("${CMAKE_CURRENT_SOURCE_DIR}/", "")
                    self.subdirectories.setdefault(folder, []).append(
                        os.path.normpath(os.path.join(folder, sub)))
                continue
            if name == "ct_folder":
                parent = os.path.dirname(folder)
                self.uses[folder] = {os.path.join(parent, w) for w in words if w != "USES"}
                self.folder_deps.setdefault(folder, set())
                continue
            if name == "list":
                if len(words) > 1 and words[0] == "APPEND":
                    variables.setdefault(words[1], []).extend(words[2:])
                continue
            target, deps, sources = parse_call(name, arguments, variables)
            if not target:
                continue
            if per_source:
                self.target_folder.setdefault(target, folder)
                for source in sources:
                    self.source_deps.setdefault(os.path.join(folder, source), set()).update(deps)
                continue
            if name != "target_link_libraries":
                self.target_folder[target] = folder
            self.folder_deps.setdefault(folder, set()).update(deps)

    def owner(self, path):
        """The folder whose targets own a path, or None."""
        folder = os.path.dirname(path)
        while True:
            if folder in self.folder_deps:
                return folder
            if not folder:
                return None
            folder = os.path.dirname(folder)

    def group_parent(self, folder):
        """The folder that builds a folder of a folder group, or None."""
        return os.path.dirname(folder) if folder in self.uses else None

    def group_members(self, parent):
        return {f for f in self.uses if os.path.dirname(f) == parent}

    def allowed_for(self, own):
        """The folders whose files a folder's files may include."""
        parent = self.group_parent(own)
        if parent is None:
            return self.closure(self.folder_deps.get(own, ()), own)
        allowed = self.closure(self.folder_deps.get(parent, ()), parent)
        return (allowed | self.uses[own] | {parent}) - {own}

    def folders_of(self, deps, own):
        return {self.target_folder[d] for d in deps if d in self.target_folder} - {own}

    def closure(self, deps, own):
        """Every folder reachable from the given dependency targets."""
        seen, todo = set(), list(self.folders_of(deps, own))
        while todo:
            folder = todo.pop()
            if folder in seen:
                continue
            seen.add(folder)
            todo.extend(self.folders_of(self.folder_deps.get(folder, ()), folder))
            todo.extend(self.group_members(folder))  # a library takes all its folders
        return seen


def code_folder_of_test(folder):
    """tests/El/QStream -> El/QStream; None for folders outside tests/."""
    parts = folder.split("/")
    return "/".join(parts[1:]) if len(parts) > 1 and parts[0] == "tests" else None


def check_includes(layout):
    faults = []
    closures = {}
    for rel in layout.files:
        if not rel.endswith(SOURCE_EXTENSIONS):
            continue
        top = rel.split("/", 1)[0]
        if top in ("fuzz", "bench"):
            if rel not in layout.source_deps:
                continue  # a helper header of the fuzz or bench programs
            own = top
            allowed = layout.closure(layout.source_deps[rel], own)
        else:
            own = layout.owner(rel)
            if own is None:
                continue
            if own not in closures:
                closures[own] = layout.allowed_for(own)
            allowed = closures[own]
        with open(os.path.join(layout.root, rel), encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
        for number, line in enumerate(lines, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            name = match.group(1)
            beside = os.path.normpath(os.path.join(os.path.dirname(rel), name))
            if os.path.exists(os.path.join(layout.root, beside)) and \
                    not os.path.exists(os.path.join(layout.root, name)):
                name = beside  # a header next to the file, by its plain name
            target = layout.owner(name)
            if target is None or target == own or target in allowed:
                continue
            tested = code_folder_of_test(target)
            if tested is not None and (tested in allowed or tested == code_folder_of_test(own)):
                continue  # the test helpers of a folder the tests depend on
            if layout.group_parent(own) is not None and \
                    layout.group_parent(own) == layout.group_parent(target):
                faults.append(f"{rel}:{number}: includes \"{match.group(1)}\" of {target}, "
                              f"which {own} does not name in ct_folder(USES ...)")
                continue
            faults.append(f"{rel}:{number}: includes \"{match.group(1)}\" of {target}, "
                          f"which {own} does not depend on")
    return faults


def check_folder_list(layout):
    if layout.code_folders is None:
        return ["CMakeLists.txt: no CT_CODE_FOLDERS list"]
    faults = []
    listed = layout.code_folders
    for entry in listed:
        if not os.path.isdir(os.path.join(layout.root, entry)):
            faults.append(f"CMakeLists.txt: CT_CODE_FOLDERS names {entry}, which does not exist")

    # The folders the build reaches: the listed ones and what they add.
    reached = {}  # folder -> index of the listed entry that builds it
    todo = [(entry, index) for index, entry in enumerate(listed)]
    while todo:
        folder, index = todo.pop()
        if folder in reached:
            continue
        reached[folder] = index
        todo.extend((sub, index) for sub in layout.subdirectories.get(folder, ()))

    for folder in sorted(layout.folder_deps):
        if folder.split("/", 1)[0] in ("tests", "fuzz", "bench") or folder == "":
            continue
        if layout.group_parent(folder) is not None:
            for sibling in sorted(layout.uses[folder]):
                if sibling not in layout.uses:
                    faults.append(f"{folder}/CMakeLists.txt: ct_folder names {sibling}, "
                                  f"which is no folder of the same library")
            continue  # built by its parent
        index = reached.get(folder)
        if index is None:
            faults.append(f"CMakeLists.txt: CT_CODE_FOLDERS does not list {folder}, so nothing builds it")
            continue
        for dep in sorted(layout.folders_of(layout.folder_deps[folder], folder)):
            dep_index = reached.get(dep)
            if dep_index is not None and dep_index > index:
                faults.append(f"CMakeLists.txt: CT_CODE_FOLDERS lists {listed[dep_index]} "
                              f"after {listed[index]}, which depends on it")
    return faults


def reachable(layout, start):
    """The sibling folders reached from one folder of a folder group."""
    seen, todo = set(), [start]
    while todo:
        folder = todo.pop()
        for sibling in layout.uses.get(folder, ()):
            if sibling not in seen:
                seen.add(sibling)
                todo.append(sibling)
    return seen


# A row of the map says what a folder is for and where its main parts are.
MAP_ROW_LIMIT = 600


def check_readme_map(layout):
    """The README's table of layers against the declared dependencies."""
    path = os.path.join(layout.root, "README.md")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start = text.find("## Map of the code")
    if start < 0:
        return []
    rows = []
    long_rows = []
    for line in text[start:].splitlines()[1:]:
        if line.startswith("## "):
            break
        cells = line.split("|")
        if len(cells) >= 4 and not set(cells[2].strip()) <= {"-"}:
            rows.append(re.findall(r"`([^`]+)`", cells[2]))
            if len(line) > MAP_ROW_LIMIT:
                long_rows.append(f"README.md: the map's row {cells[1].strip()!r} has {len(line)} characters, "
                                 f"more than {MAP_ROW_LIMIT}: say what the folder is for and where its main "
                                 f"parts are, and leave detail to its headers")
    rows = rows[1:]  # the header row
    code = [f for f in layout.folder_deps if f and f.split("/", 1)[0] not in ("tests", "fuzz", "bench")]
    layer = {}
    for index, names in enumerate(rows):
        for name in names:
            name = name.rstrip("/")
            below = [f for f in code if f == name or f.startswith(name + "/")]
            for folder in below or [layout.owner(name + "/x")]:
                if folder in code:
                    layer[folder] = index  # the last row that names a folder is its layer
    for folder in code:
        members = layout.group_members(folder)
        if members and all(m in layer for m in members):
            layer[folder] = max(layer[m] for m in members)
    faults = long_rows
    for folder in sorted(code):
        members = layout.group_members(folder)
        if members:
            continue  # a library's folders stand for it, each with its own row
        if folder not in layer:
            faults.append(f"README.md: the map of the code does not name {folder}")
            continue
        parent = layout.group_parent(folder)
        deps = layout.folders_of(layout.folder_deps[folder], folder)
        if parent is not None:
            deps = (layout.uses[folder] | layout.folders_of(layout.folder_deps.get(parent, ()), parent))
        for dep in sorted(deps):
            if parent is not None and dep in layout.uses and folder in reachable(layout, dep):
                continue  # siblings that call each other
            if dep in layer and layer[dep] > layer[folder]:
                faults.append(f"README.md: the map puts {dep} in a layer above {folder}, "
                              f"which depends on it")
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    layout = Layout(root)
    faults = check_folder_list(layout) + check_readme_map(layout) + check_includes(layout)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-includes: {len(faults)} fault(s)")
        return 1
    print("check-includes: every include follows the declared dependencies")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
