#!/usr/bin/env python3
"""Checks that every folder of the program includes only what its row of CODING.md's layer
table allows: a file may include headers of its own folder and of the folders its row names.
Every folder that holds program code must have a row, so a new folder cannot slip past the
table. Outside libraries are kept out by the build itself: a library links only the Qt
modules and libraries its floor may use, so their headers are not even on its include path.

Usage: check_include_layers.py REPOSITORY"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
FOLDER = re.compile(r"`([a-z0-9_/]+/)`")
NOT_PROGRAM = ("tests/", "bench/", "tools/", "build", "node_modules/", "packaging/", "data/", "docs/", ".")


def layer_table(coding_text):
    """{folder: set of folders it may include}, from the table headed | folder | may include |."""
    rows = {}
    in_table = False
    for line in coding_text.splitlines():
        cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
        if line.lstrip().startswith("| folder | may include"):
            in_table = True
            continue
        if in_table and not line.lstrip().startswith("|"):
            break
        if in_table and len(cells) >= 2:
            own = FOLDER.findall(cells[0])
            if own:
                rows[own[0]] = set(FOLDER.findall(cells[1]))
    return rows


def folder_of(path, folders):
    """The most specific folder of the table that holds path, or None."""
    best = None
    for folder in folders:
        if path.startswith(folder) and (best is None or len(folder) > len(best)):
            best = folder
    return best


def main(repository):
    with open(os.path.join(repository, "CODING.md"), encoding="utf-8") as coding:
        rows = layer_table(coding.read())
    if not rows:
        print("CODING.md: no layer table found")
        return 1
    faults = []
    for top, dirs, files in os.walk(repository):
        relative_top = os.path.relpath(top, repository).replace(os.sep, "/")
        relative_top = "" if relative_top == "." else relative_top + "/"
        dirs[:] = [d for d in dirs if not (relative_top + d + "/").startswith(NOT_PROGRAM)]
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = relative_top + name
            own = folder_of(path, rows)
            if own is None:
                faults.append(f"{path}: its folder has no row in CODING.md's layer table")
                continue
            with open(os.path.join(repository, path), encoding="utf-8") as source:
                for included in INCLUDE.findall(source.read()):
                    target = folder_of(included, rows)
                    if target is None and "/" in included:
                        faults.append(f"{path}: includes {included}, which is in no folder of the table")
                    elif target is not None and target != own and target not in rows[own]:
                        faults.append(f"{path}: includes {included} ({target}), which {own} may not include")
    for fault in faults:
        print(fault)
    print(f"{len(rows)} folders checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "."))
