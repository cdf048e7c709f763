#!/usr/bin/env python3
"""Checks that an application bundle loads nothing from outside itself and
runs where it says it does: every Mach-O file's libraries (otool -L) are the
system's or resolve inside the bundle, its rpaths (otool -l, LC_RPATH) point
into the bundle, every slice has the architectures asked for (lipo) and was
built for a macOS no newer than the minimum (LC_BUILD_VERSION's minos).

    check-bundle-links.py BUNDLE.app [--min-macos 13.0] [--archs "arm64 x86_64"]
    check-bundle-links.py BUNDLE.app --drop-outside-rpaths

The second form, run before the bundle is signed, deletes the rpaths that point
outside the bundle (the build's own, which macdeployqt needed to find Qt).

Prints each fault as FILE: TEXT and exits 1 when there is one. Runs on macOS
(otool, lipo); the parsing and the rules are plain functions, tested anywhere."""

import argparse
import os
import pathlib
import re
import subprocess
import sys

# Where a bundle may load from besides itself: the system's own libraries.
SYSTEM_PREFIXES = ("/System/Library/", "/usr/lib/")
MACHO_MAGICS = {b"\xfe\xed\xfa\xce", b"\xfe\xed\xfa\xcf", b"\xce\xfa\xed\xfe", b"\xcf\xfa\xed\xfe",
                b"\xca\xfe\xba\xbe", b"\xbe\xba\xfe\xca"}


def parse_dependencies(otool_L):
    """The libraries listed by `otool -L` (all slices), without the file's own headers."""
    deps = []
    for line in otool_L.splitlines():
        m = re.match(r"^\s+(\S.*?) \(compatibility version", line)
        if m and m.group(1) not in deps:
            deps.append(m.group(1))
    return deps


def parse_install_names(otool_D):
    """A library's own install names from `otool -D` (one per slice), which `otool -L` lists too."""
    return {line.strip() for line in otool_D.splitlines() if line.strip() and
            not line.rstrip().endswith(":")}


def parse_load_commands(otool_l):
    """(rpaths, minimum versions) from `otool -l` (all slices)."""
    rpaths, minimums = [], []
    command = None
    for line in otool_l.splitlines():
        words = line.split()
        if len(words) >= 2 and words[0] == "cmd":
            command = words[1]
        elif command == "LC_RPATH" and len(words) >= 2 and words[0] == "path":
            path = line.split("path", 1)[1].strip()
            path = re.sub(r" \(offset \d+\)$", "", path)
            if path not in rpaths:
                rpaths.append(path)
        elif command == "LC_BUILD_VERSION" and len(words) >= 2 and words[0] == "minos":
            minimums.append(words[1])
        elif command == "LC_VERSION_MIN_MACOSX" and len(words) >= 2 and words[0] == "version":
            minimums.append(words[1])
    return rpaths, minimums


def version_tuple(text):
    return tuple(int(part) for part in text.split("."))


def expand(path, executable_dir, loader_dir):
    if path.startswith("@executable_path/"):
        return os.path.normpath(os.path.join(executable_dir, path[len("@executable_path/"):]))
    if path.startswith("@loader_path/"):
        return os.path.normpath(os.path.join(loader_dir, path[len("@loader_path/"):]))
    return path


def inside(path, bundle):
    return os.path.normpath(path).startswith(os.path.normpath(bundle) + os.sep)


def outside_rpaths(rpaths, bundle, executable_dir, loader_dir):
    """The rpaths that lead outside `bundle`."""
    return [r for r in rpaths
            if not inside(expand(r, executable_dir, loader_dir), bundle)
            and os.path.normpath(expand(r, executable_dir, loader_dir)) != os.path.normpath(bundle)]


def link_faults(file, deps, rpaths, bundle, executable_dir, exists=os.path.exists):
    """What in one file's libraries and rpaths points outside `bundle` or nowhere."""
    faults = []
    loader_dir = os.path.dirname(file)
    expanded = []
    outside = outside_rpaths(rpaths, bundle, executable_dir, loader_dir)
    for rpath in rpaths:
        if rpath in outside:
            faults.append(f"rpath {rpath} points outside the bundle")
        else:
            expanded.append(expand(rpath, executable_dir, loader_dir))
    for dep in deps:
        if dep.startswith(SYSTEM_PREFIXES):
            continue
        if dep.startswith("@rpath/"):
            rest = dep[len("@rpath/"):]
            if not any(exists(os.path.join(r, rest)) for r in expanded):
                faults.append(f"{dep} is not found in the bundle through its rpaths")
            continue
        target = expand(dep, executable_dir, loader_dir)
        if target.startswith("@"):
            faults.append(f"{dep}: not resolvable here")
        elif not inside(target, bundle):
            faults.append(f"{dep} is outside the bundle")
        elif not exists(target):
            faults.append(f"{dep} is missing from the bundle")
    return faults


def version_faults(minimums, archs_found, min_macos, archs_wanted):
    faults = []
    for m in minimums:
        if version_tuple(m) > version_tuple(min_macos):
            faults.append(f"built for macOS {m}, newer than {min_macos}")
    missing = [a for a in archs_wanted if a not in archs_found]
    if missing:
        faults.append(f"lacks {' '.join(missing)} (has {' '.join(archs_found) or 'none'})")
    return faults


def macho_files(bundle):
    for path in sorted(pathlib.Path(bundle).rglob("*")):
        if path.is_symlink() or not path.is_file():
            continue
        with open(path, "rb") as f:
            if f.read(4) in MACHO_MAGICS:
                yield str(path)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("bundle")
    parser.add_argument("--min-macos", default="13.0")
    parser.add_argument("--archs", default="", help="the architectures every file must have")
    parser.add_argument("--drop-outside-rpaths", action="store_true")
    a = parser.parse_args()
    bundle = os.path.abspath(a.bundle)
    executable_dir = os.path.join(bundle, "Contents", "MacOS")
    if a.drop_outside_rpaths:
        for file in macho_files(bundle):
            rpaths, _ = parse_load_commands(run("otool", "-arch", "all", "-l", file))
            for rpath in outside_rpaths(rpaths, bundle, executable_dir, os.path.dirname(file)):
                print(f"{os.path.relpath(file, bundle)}: deleting rpath {rpath}")
                run("install_name_tool", "-delete_rpath", rpath, file)
        return 0
    archs_wanted = a.archs.split()
    faults = 0
    count = 0
    for file in macho_files(bundle):
        count += 1
        own = parse_install_names(run("otool", "-arch", "all", "-D", file))
        deps = [d for d in parse_dependencies(run("otool", "-arch", "all", "-L", file))
                if d not in own]
        rpaths, minimums = parse_load_commands(run("otool", "-arch", "all", "-l", file))
        archs = run("lipo", "-archs", file).split()
        for fault in (link_faults(file, deps, rpaths, bundle, executable_dir) +
                      version_faults(minimums, archs, a.min_macos, archs_wanted)):
            print(f"{os.path.relpath(file, bundle)}: {fault}")
            faults += 1
    if count == 0:
        print(f"no Mach-O files in {bundle}", file=sys.stderr)
        return 2
    if faults:
        print(f"{faults} fault(s) in {count} Mach-O files", file=sys.stderr)
        return 1
    print(f"{count} Mach-O files: all within the bundle, macOS {a.min_macos}, "
          f"{' '.join(archs_wanted) or 'any architecture'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
