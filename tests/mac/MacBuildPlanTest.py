#!/usr/bin/env python3
"""What a macOS build compiles, proven on any host: configures the tree with
CAPLUMINA_PLATFORM=mac (no Apple SDK is needed to configure), reads every
target's sources through CMake's file API and requires that

  - the macOS targets are there (the bundle, the adapter framework, the mac
    layer) and no Linux one is;
  - every source is the mac layer's (src/platform/mac, app/mac) or in a
    folder that check-portable.py covers, none from a Linux-only folder;
  - every .mm file of the mac layer is built;
  - no test that needs the Linux desktop (D-Bus, Xvfb, GNU timeout) is registered.

With --compile it then builds, with the given compiler flags, every object
of a C++ source outside the mac layer (the .mm files and the C++ over Apple's
C APIs need the SDK), which with clang and libc++ is what a Mac compiles of them.

    MacBuildPlanTest.py --source TREE --build DIR --cmake CMAKE --objcxx CLANG++
                        [--generator G] [--make-program NINJA] [--compile [--jobs N]]
                        [-- CMAKE ARGS]

Prints the targets with their sources (the plan) and each fault; exits 1 on a fault."""

import argparse
import importlib.util
import json
import pathlib
import shutil
import subprocess
import sys

EXPECTED_TARGETS = {"caplumina", "MediaRemoteAdapter", "caplumina_mac", "caplumina_mac_rules",
                    "caplumina_core", "caplumina_qt", "mac_rules_test"}
LINUX_TARGETS = {"caplumina_linux", "caplumina-nowplaying", "caplumina_speech_audio",
                 "caplumina-fake-mpris-player", "audiosync_bench", "linux_stall_probe"}
LINUX_TESTS_PREFIXES = ("linux_", "app_single_instance_test", "app_late_tray_test",
                        "app_install_test")
MAC_FOLDERS = ("src/platform/mac/", "app/mac/")
MAC_RULES = "src/platform/mac/rules/"
SOURCE_SUFFIXES = {".cpp", ".cc", ".c", ".mm", ".m"}


def load_checker(source):
    spec = importlib.util.spec_from_file_location(
        "check_portable", source / "scripts" / "check-portable.py")
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def portable(checker, relative):
    folders = checker.PORTABLE
    if any(relative.startswith(f + "/") for f in folders):
        return not checker.in_os_folder(relative)
    return any(str(pathlib.PurePosixPath(relative).parent) == f
               for f in checker.PORTABLE_FILES_IN)


def read_targets(build):
    reply = build / ".cmake" / "api" / "v1" / "reply"
    index = json.loads(sorted(reply.glob("index-*.json"))[-1].read_text())
    codemodel = index["reply"]["codemodel-v2"]["jsonFile"]
    model = json.loads((reply / codemodel).read_text())
    targets = {}
    for entry in model["configurations"][0]["targets"]:
        t = json.loads((reply / entry["jsonFile"]).read_text())
        targets[t["name"]] = t
    return model, targets


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True, type=pathlib.Path)
    ap.add_argument("--build", required=True, type=pathlib.Path)
    ap.add_argument("--cmake", required=True)
    ap.add_argument("--objcxx", required=True)
    ap.add_argument("--generator", default="Ninja")
    ap.add_argument("--make-program", default="")
    ap.add_argument("--compile", action="store_true")
    ap.add_argument("--jobs", default="6")
    ap.add_argument("cmake_args", nargs="*")
    a = ap.parse_args()
    source = a.source.resolve()
    build = a.build.resolve()
    shutil.rmtree(build, ignore_errors=True)
    query = build / ".cmake" / "api" / "v1" / "query"
    query.mkdir(parents=True)
    (query / "codemodel-v2").touch()
    command = [a.cmake, "-S", str(source), "-B", str(build), "-G", a.generator,
               "-DCAPLUMINA_PLATFORM=mac", f"-DCMAKE_OBJCXX_COMPILER={a.objcxx}"]
    if a.make_program:
        command.append(f"-DCMAKE_MAKE_PROGRAM={a.make_program}")
    configure = subprocess.run(command + a.cmake_args, capture_output=True, text=True)
    if configure.returncode != 0:
        print(configure.stdout + configure.stderr)
        print("the macOS configure failed", file=sys.stderr)
        return 1

    checker = load_checker(source)
    model, targets = read_targets(build)
    faults = []
    built = {}  # relative source -> targets
    for name, t in sorted(targets.items()):
        files = []
        for s in t.get("sources", []):
            if s.get("isGenerated"):
                continue
            path = pathlib.Path(s["path"])
            path = path if path.is_absolute() else source / path
            try:
                relative = path.resolve().relative_to(source).as_posix()
            except ValueError:
                continue  # outside the tree (GoogleTest built from its sources)
            if path.suffix in SOURCE_SUFFIXES:
                files.append(relative)
                built.setdefault(relative, []).append(name)
        print(f"{name} ({t['type']}): {' '.join(files) or '-'}")

    names = set(targets)
    for missing in sorted(EXPECTED_TARGETS - names):
        faults.append(f"target {missing} is not configured")
    for linux in sorted(LINUX_TARGETS & names):
        faults.append(f"Linux target {linux} is configured")
    for relative, owners in sorted(built.items()):
        if relative.startswith(MAC_FOLDERS):
            continue
        if not portable(checker, relative):
            faults.append(f"{relative} ({', '.join(owners)}) is neither the mac layer's nor "
                          f"in a folder check-portable.py covers")
    for mm in sorted((source / "src/platform/mac").rglob("*.mm")):
        if mm.relative_to(source).as_posix() not in built:
            faults.append(f"{mm.relative_to(source)} is not built")
    for cpp in sorted((source / "app/mac").glob("*.cpp")):
        if "caplumina" not in built.get(cpp.relative_to(source).as_posix(), []):
            faults.append(f"{cpp.relative_to(source)} is not in the program")

    listed = subprocess.run([str(pathlib.Path(a.cmake).with_name("ctest")), "-N"], cwd=build,
                            capture_output=True, text=True).stdout
    tests = [line.split(":", 1)[1].strip() for line in listed.splitlines()
             if line.strip().startswith("Test") and ":" in line]
    print(f"tests: {' '.join(tests)}")
    if not tests:
        faults.append("no tests are registered")
    for test in tests:
        if test.startswith(LINUX_TESTS_PREFIXES):
            faults.append(f"test {test} needs the Linux desktop but is registered")

    if a.compile and not faults:
        # Every object of a C++ source outside the mac layer's Apple-only part.
        objects = []
        listing = subprocess.run([a.make_program or "ninja", "-C", str(build), "-t", "targets",
                                  "all"], capture_output=True, text=True, check=True).stdout
        for line in listing.splitlines():
            target = line.split(":", 1)[0]
            if not target.endswith(".o"):
                continue
            if target.endswith(".mm.o") or "/platform/mac/" in target and "/rules/" not in target:
                continue
            if "/googletest/" in target:
                continue
            objects.append(target)
        print(f"compiling {len(objects)} objects")
        result = subprocess.run([a.make_program or "ninja", "-C", str(build), "-k", "0",
                                 "-j", a.jobs] + objects)
        if result.returncode != 0:
            faults.append("the portable sources of the macOS build do not all compile")

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s) in what the macOS build compiles", file=sys.stderr)
        return 1
    print(f"{len(built)} sources in {len(targets)} targets: the macOS build's plan holds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
