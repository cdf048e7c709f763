#!/usr/bin/env python3
"""Checks that the portable folders neither include a Linux-only header nor
name an operating system; only src/platform/<os>/ and app/ may.

    check-portable.py [ROOT]     ROOT: the source tree (default: this repo)

Prints each offending line as FILE:LINE: TEXT and exits 1 when there is one."""

import pathlib
import re
import sys

# The folders that build on every system, relative to ROOT. The macOS layer's
# rules are portable by design; src/platform/linux and the .mm side are not.
PORTABLE = ["src/core", "src/subtitles", "src/sync", "src/overlay", "src/ui",
            "src/platform/posix", "src/platform/qt", "src/platform/mac/rules"]
# The interfaces directly in src/platform (not its subfolders).
PORTABLE_FILES_IN = ["src/platform"]

# Headers that exist only with the Linux kernel, glibc, or the Linux desktop stack.
LINUX_ONLY = re.compile(r"""^\s*\#\s*include\s*[<"](
      linux/.* | asm/.* | asm-generic/.* | bits/.* | gnu/.* | sys/epoll\.h | sys/inotify\.h
    | sys/signalfd\.h | sys/timerfd\.h | sys/eventfd\.h | sys/prctl\.h | sys/sysinfo\.h
    | sys/sendfile\.h | sys/vfs\.h | sys/fsuid\.h | sys/personality\.h | sys/auxv\.h
    | sys/klog\.h | sys/memfd\.h | malloc\.h | mcheck\.h | features\.h | endian\.h
    | byteswap\.h | error\.h | argp\.h | mntent\.h | pty\.h | shadow\.h | crypt\.h
    | xcb/.* | X11/.* | dbus/.* | QtDBus/.* | QDBus.* | qdbus.* | wayland-.* | pulse/.*
    | systemd/.* | libudev\.h | gio/.* | glib\.h | glib/.* | platform/linux/.*
    )[>"]""", re.X)
# Names of systems in code: compiler macros, Qt's, and includes of an OS layer.
OS_NAME = re.compile(r"""(\b__linux__\b | \b__linux\b | \b__gnu_linux__\b | \b__APPLE__\b
    | \b__MACH__\b | \bQ_OS_[A-Z0-9_]+ | \bTARGET_OS_[A-Z0-9_]+ | \b_WIN32\b
    | ^\s*\#\s*(import|include)\s*[<"](platform/mac/(?!rules/) | Cocoa/ | AppKit/
      | Foundation/ | CoreFoundation/ | CoreGraphics/ | ApplicationServices/ | CoreServices/))""",
    re.X)
SOURCES = {".h", ".hpp", ".cpp", ".cc", ".c", ".mm", ".m"}


def portable_files(root):
    for folder in PORTABLE:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SOURCES:
                yield path
    for folder in PORTABLE_FILES_IN:
        for path in sorted((root / folder).glob("*")):
            if path.is_file() and path.suffix in SOURCES:
                yield path


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent)
    found = 0
    count = 0
    for path in portable_files(root):
        count += 1
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            code = line.split("//", 1)[0]
            if LINUX_ONLY.search(code) or OS_NAME.search(code):
                print(f"{path.relative_to(root)}:{number}: {line.strip()}")
                found += 1
    # The places go to standard output and the verdict to standard error: flush
    # the places first, or a pipe's buffering prints the verdict before them.
    sys.stdout.flush()
    if count == 0:
        print(f"no portable sources under {root}", file=sys.stderr)
        return 2
    if found:
        print(f"{found} line(s) in portable folders include a Linux-only header or name a system",
              file=sys.stderr)
        return 1
    print(f"{count} portable files: no Linux-only header, no system named")
    return 0


if __name__ == "__main__":
    sys.exit(main())
