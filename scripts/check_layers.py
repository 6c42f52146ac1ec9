#!/usr/bin/env python3
"""Checks the layer rules of src/.

src/LAYERS lists the library folders, lowest first, each with the libraries
it uses directly ("world: core files ..."); a library names only libraries
listed above it. A file in a folder may include headers of its own folder
and of the libraries its folder names, never of one it does not name, even
one it reaches through another: what a folder uses is visible in its line
and is what the build links. A name that no file of the folder includes is
reported too, so that the graph stays the one the includes draw. Outside
src/platform no file includes the operating system's headers or the
back-ends' libraries: the platform layer is the one place that calls them.
platform/common.h and platform/headless.h belong to the platform layer and
its tests alone.

Usage: check_layers.py [SRC_DIR]   (default: the src/ beside this script)
Prints one line per broken rule and exits 1 when there is any.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# Headers that reach the operating system or a back-end library directly.
SYSTEM = re.compile(r'^(unistd\.h|strings\.h|dirent\.h|fcntl\.h|dlfcn\.h|pthread\.h|termios\.h|'
                    r'sys/.*|SDL.*|EGL/.*|X11/.*|windows\.h|linux/.*)$')
PLATFORM_PRIVATE = {"platform/common.h", "platform/headless.h"}
LINE = re.compile(r"([a-z]+)(?:\s*:\s*([a-z ]*))?")


def read_layers(src):
    """Returns ({library: set of libraries it uses}, problems) in file order."""
    uses = {}
    problems = []
    with open(os.path.join(src, "LAYERS")) as f:
        for number, line in enumerate(f, 1):
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            m = LINE.fullmatch(line)
            if not m:
                problems.append(f"src/LAYERS:{number}: not 'library' or 'library: used ...'")
                continue
            name, listed = m.group(1), (m.group(2) or "").split()
            if name in uses:
                problems.append(f"src/LAYERS:{number}: {name} is listed twice")
            for used in listed:
                if used == name:
                    problems.append(f"src/LAYERS:{number}: {name} names itself")
                elif used not in uses:
                    problems.append(f"src/LAYERS:{number}: {name} uses {used}, which is not listed above it")
            uses[name] = set(listed) - {name}
    return uses, problems


def check(src):
    uses, problems = read_layers(src)
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in uses:
            problems.append(f"src/{folder}: a folder that src/LAYERS does not list")
            continue
        included = set()
        for root, _, files in os.walk(path):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                file = os.path.join(root, name)
                shown = os.path.relpath(file, os.path.dirname(src))
                with open(file, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        kind, header = m.groups()
                        where = f"{shown}:{number}: #include {kind}{header}"
                        if kind == "<":
                            if folder != "platform" and SYSTEM.match(header):
                                problems.append(f"{where}: only src/platform calls the operating system")
                            continue
                        top = header.split("/")[0]
                        if top not in uses or "/" not in header:
                            continue  # a header beside the file, or of a tool
                        included.add(top)
                        if top != folder and top not in uses[folder]:
                            problems.append(f"{where}: src/LAYERS does not list {top} among the libraries {folder} uses")
                        elif header in PLATFORM_PRIVATE and folder != "platform":
                            problems.append(f"{where}: a header private to the platform layer")
        for unused in sorted(uses[folder] - included):
            problems.append(f"src/LAYERS: {folder} uses {unused}, but no file of src/{folder} includes it")
    return problems


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    problems = check(os.path.normpath(src))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
