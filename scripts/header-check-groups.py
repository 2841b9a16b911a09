#!/usr/bin/env python3
"""Groups a library's headers for the header check (ct_header_check in
cmake/Project.cmake): prints one line per check source, the headers it
includes in that order, separated by spaces.

A header is checked by compiling a source that includes it on its own. Two
headers can share one source when the first is already included by the
leading include block of the second (the includes at its top, before any
other line, followed through the headers they include in turn): compiling
"#include A" then "#include B" checks A exactly as alone, and B sees nothing
that its own leading includes would not have brought in before its first
line of code. So a source checks a chain A1, A2, ..., An in which each
header's leading includes reach all the headers before it, at about the cost
of checking An alone. The chains are chosen to leave the headers that are
dearest to compile (the most lines to parse) inside chains rather than at
their ends.

With --tree the check sources are a tree instead (ct_header_check with
clang): each header has a source of its own, compiled after the precompiled
header of a hub, a header that its leading includes reach (and that does not
reach it back), which is exact by the same reasoning and costs about the
lines of the header and of the leading includes the hub does not reach. A
hub is checked alone into its precompiled header. Prints one line per
header: the header and its hub, or "-".

Usage: header-check-groups.py ROOT [--tree] HEADER...   (headers relative to ROOT)
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s*<')
PRAGMA_ONCE = re.compile(r'^\s*#\s*pragma\s+once\b')


def leading_includes(path):
    """The project headers included before the header's first other line."""
    found = []
    in_comment = False
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for raw in f:
                line = raw.strip()
                if in_comment:
                    if "*/" in line:
                        in_comment = False
                    continue
                if not line or line.startswith("//") or PRAGMA_ONCE.match(line) or SYSTEM_INCLUDE.match(line):
                    continue
                if line.startswith("/*"):
                    in_comment = "*/" not in line
                    continue
                match = INCLUDE.match(line)
                if not match:
                    break
                found.append(match.group(1))
    except OSError:
        pass
    return found


def hubs(headers, closures, cost):
    """Each header's parent for the tree of checks, or "-". The parents are
    hubs, headers checked alone into a precompiled header of their own (clang
    14 does not reliably read a precompiled header made on another one, so the
    tree has one level). Hubs are taken greedily while one saves more parsing
    than it costs: a header checked after a hub parses what the hub does not
    reach, plus a twentieth of the hub for reading it; writing a hub costs a
    tenth of it."""
    children = {p: [h for h in headers if p in closures[h] and h not in closures[p]] for p in headers}
    best = {h: cost[h] for h in headers}
    parent = {h: "-" for h in headers}
    chosen = set()
    while True:
        gains = {}
        for p, kids in children.items():
            if p in chosen:
                continue
            # A hub is checked alone: it gives up the parent it may have.
            gain = -0.1 * cost[p] - (cost[p] - best[p])
            for h in kids:
                if h not in chosen:
                    gain += max(0, best[h] - (cost[h] - 0.95 * cost[p]))
            gains[p] = gain
        if not gains:
            break
        p = max(gains, key=lambda q: (gains[q], q))
        if gains[p] <= 0:
            break
        chosen.add(p)
        best[p], parent[p] = cost[p], "-"
        for h in children[p]:
            if h not in chosen and cost[h] - 0.95 * cost[p] < best[h]:
                best[h] = cost[h] - 0.95 * cost[p]
                parent[h] = p
    return parent


def main():
    root, args = sys.argv[1], sys.argv[2:]
    tree = bool(args) and args[0] == "--tree"
    headers = args[1:] if tree else args
    leading, lines, closures = {}, {}, {}

    def lead(h):
        if h not in leading:
            path = os.path.join(root, h)
            leading[h] = [i for i in leading_includes(path) if os.path.isfile(os.path.join(root, i))]
            try:
                with open(path, encoding="utf-8", errors="replace") as f:
                    lines[h] = sum(1 for _ in f)
            except OSError:
                lines[h] = 0
        return leading[h]

    def closure(h):
        if h in closures:
            return closures[h]
        seen, stack = set(), list(lead(h))
        while stack:
            i = stack.pop()
            if i in seen:
                continue
            seen.add(i)
            stack.extend(lead(i))
        seen.discard(h)
        closures[h] = seen
        return seen

    for h in headers:
        closure(h)
    cost = {h: lines[h] + sum(lines.get(i, 0) for i in closures[h]) for h in headers}
    if tree:
        for h, parent in sorted(hubs(headers, closures, cost).items()):
            print(h, parent)
        return
    # A header may stand before another in a chain when the other's leading
    # includes reach it and it does not reach the other back (a circle).
    order = sorted(headers, key=lambda h: (-cost[h], h))
    after = {a: sorted((b for b in headers if a in closures[b] and b not in closures[a]),
                       key=lambda b: (cost[b], b))
             for a in headers}
    # Each header gets at most one successor and at most one predecessor:
    # a matching, taken greedily from the dearest header down with augmenting
    # paths, which gives the largest total cost of headers that end inside a
    # chain.
    predecessor = {}

    def augment(a, visited):
        for b in after[a]:
            if b in visited:
                continue
            visited.add(b)
            if b not in predecessor or augment(predecessor[b], visited):
                predecessor[b] = a
                return True
        return False

    sys.setrecursionlimit(max(1000, 4 * len(headers) + 100))
    for a in order:
        augment(a, set())
    successor = {a: b for b, a in predecessor.items()}
    chains = []
    for h in sorted(headers):
        if h in predecessor:
            continue
        chain = [h]
        while chain[-1] in successor:
            chain.append(successor[chain[-1]])
        chains.append(chain)
    for chain in chains:
        print(" ".join(chain))


if __name__ == "__main__":
    main()
