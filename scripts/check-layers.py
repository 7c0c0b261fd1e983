#!/usr/bin/env python3
"""The folders of src/ stand in layers; this checks them from the #include lines.

A file may include files of its own folder and of folders of a lower layer,
never of a higher one nor of another folder of its own layer, and no file
reaches itself again by following includes (no two files include each other).
Namespaces follow the folders: a file of src/ui opens halvernp::ui, and may
open the namespace of a lower folder only to declare a name of it ahead.  The
core folders' namespaces are inline in halvernp, so that halvernp::Image still
names halvernp::codeplug::Image.
Prints each fault and exits 1 when there is one.  Usage: check-layers.py [SRC]
"""
import pathlib
import re
import sys

# Lowest first; folders on one line are side by side and know nothing of
# each other.
LAYERS = [
    ["codeplug"],
    ["files"],
    ["link"],
    ["session", "sim"],
    ["cli", "ui"],
    ["app"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
NAMESPACE = re.compile(r"^\s*(?:inline\s+)?namespace\s+(halvernp\b[\w: ]*?)\s*\{", re.MULTILINE)
INLINE = {"codeplug", "files", "link", "session"}


def namespace_faults(name: str, folder: str, text: str) -> list:
    """The faults of the halvernp namespaces a file of the folder opens."""
    faults = []
    for opened in NAMESPACE.findall(text):
        parts = opened.split("::")
        outer = parts[1].strip() if len(parts) > 1 else ""
        inner = outer.removeprefix("inline ").strip()
        if inner not in RANK:
            faults.append(f"{name}: opens namespace {opened}, not one of a folder")
        elif (outer != inner) != (inner in INLINE):
            kind = "inline" if inner in INLINE else "not inline"
            faults.append(f"{name}: opens namespace {opened}, while halvernp::{inner} is {kind}")
        elif RANK[inner] > RANK[folder] or (RANK[inner] == RANK[folder] and inner != folder):
            faults.append(f"{name}: opens namespace {opened}, of a folder not below its own")
    return faults


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    faults = []
    graph = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        name = path.relative_to(src).as_posix()
        folder = name.split("/")[0]
        if folder not in RANK:
            faults.append(f"{name}: the folder {folder}/ has no layer")
            continue
        graph[name] = []
        text = path.read_text(encoding="utf-8")
        faults += namespace_faults(name, folder, text)
        for included in INCLUDE.findall(text):
            if not (src / included).is_file():
                continue  # a file of another tree (tests, fuzz, generated)
            graph[name].append(included)
            other = included.split("/")[0]
            if other == folder:
                continue
            if other not in RANK:
                faults.append(f"{name}: includes {included}, from a folder with no layer")
                continue
            if RANK[other] > RANK[folder]:
                faults.append(f"{name}: includes {included}, from a higher layer")
            elif RANK[other] == RANK[folder]:
                faults.append(f"{name}: includes {included}, from a folder beside its own")

    # Include cycles, by a depth-first walk that keeps the path it is on.
    state = {}
    path = []

    def walk(node: str) -> None:
        state[node] = "open"
        path.append(node)
        for nxt in graph.get(node, []):
            if state.get(nxt) == "open":
                cycle = path[path.index(nxt):] + [nxt]
                faults.append("include cycle: " + " -> ".join(cycle))
            elif nxt not in state:
                walk(nxt)
        path.pop()
        state[node] = "done"

    sys.setrecursionlimit(10000)
    for node in graph:
        if node not in state:
            walk(node)

    for fault in faults:
        print(fault)
    if not faults:
        print(f"{len(graph)} files of {src}/ stand in their layers and namespaces, with no include cycle")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
