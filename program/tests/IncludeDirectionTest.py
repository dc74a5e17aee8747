#!/usr/bin/env python3
"""No folder of the program includes a folder above it.

The floors of program/, from the bottom (program/README.md, "What each may
use"): a file may include files of its own folder and of folders on lower
floors, never of a folder on its own floor or above. A file under a tests/
folder stands on the floor of the folder it tests, and may also include the
test helpers of any folder (files under a tests/ folder). Only quoted
includes that name a file of program/ are checked, as the build finds them:
from the including file's folder, from program/ and from program/wizards/.
Every folder of program/ that holds code must stand on a floor.
Usage: IncludeDirectionTest.py <top of the tree>
"""
import os
import re
import sys

FLOORS = [
    ["model", "resources"],
    ["devices"],
    ["preferences"],
    ["views"],
    ["shell"],
    ["netlink", "selftest", "wizards/frame"],
    ["wizards/fendra", "wizards/pelder", "wizards/wirelyn"],
    ["app"],
]
FLOOR_OF = {folder: number for number, folders in enumerate(FLOORS) for folder in folders}

program = os.path.join(os.path.abspath(sys.argv[1]), "program")
include_roots = [program, os.path.join(program, "wizards")]
quoted_include = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def folder_of(rel):
    """The floor's folder a file of program/ belongs to, or None."""
    for folder in FLOOR_OF:
        if rel.startswith(folder + "/"):
            return folder
    return None


def resolve(include, including_folder):
    for base in [including_folder] + include_roots:
        path = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(path) and path.startswith(program + os.sep):
            return os.path.relpath(path, program)
    return None


failures = []
for folder, dirs, files in os.walk(program):
    dirs.sort()
    for name in sorted(files):
        if not name.endswith((".h", ".hpp", ".cpp")):
            continue
        full = os.path.join(folder, name)
        rel = os.path.relpath(full, program)
        own = folder_of(rel)
        if own is None:
            failures.append(f"program/{rel}: its folder stands on no floor of {os.path.basename(__file__)}")
            continue
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for include in quoted_include.findall(text):
            target = resolve(include, folder)
            if target is None:
                continue  # a file of the platform, a library or the build
            if "/tests/" in "/" + target and "/tests/" in "/" + rel:
                continue  # a test helper, used by a test
            theirs = folder_of(target)
            if theirs == own:
                continue
            if theirs is None or FLOOR_OF[theirs] >= FLOOR_OF[own]:
                failures.append(f"program/{rel}: includes {include} (program/{target}), "
                                f"on the floor of {theirs} at or above {own}")

for failure in failures:
    print(failure)
print(f"{len(failures)} includes against the floors")
sys.exit(1 if failures else 0)
