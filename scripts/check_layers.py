#!/usr/bin/env python3
"""Checks the layer rules of src/.

src/LAYERS lists the layer folders, lowest first. A file in a layer folder
may include headers of its own folder and of the folders listed before it,
never of one listed after it. Outside src/platform no file includes the
operating system's headers or the back-ends' libraries: the platform layer is
the one place that calls them. platform/common.h and platform/headless.h
belong to the platform layer and its tests alone.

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


def read_layers(src):
    with open(os.path.join(src, "LAYERS")) as f:
        return [line.strip() for line in f if re.fullmatch(r"[a-z]+", line.strip())]


def check(src):
    layers = read_layers(src)
    rank = {name: i for i, name in enumerate(layers)}
    problems = []
    for folder in sorted(os.listdir(src)):
        path = os.path.join(src, folder)
        if not os.path.isdir(path):
            continue
        if folder not in rank:
            problems.append(f"src/{folder}: a folder that src/LAYERS does not list")
            continue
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
                        if top not in rank:
                            continue  # a header beside the file, or of a tool
                        if rank[top] > rank[folder]:
                            problems.append(f"{where}: {folder} is below {top} in src/LAYERS")
                        elif header in PLATFORM_PRIVATE and folder != "platform":
                            problems.append(f"{where}: a header private to the platform layer")
    return problems


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    problems = check(os.path.normpath(src))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
