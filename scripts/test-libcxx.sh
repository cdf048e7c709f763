#!/bin/sh
# Builds with clang and libc++ (the standard library macOS ships) and runs the
# tests of everything that can link with it here:
#   1. the core, the POSIX layer, the macOS layer's rules and their tests,
#      GoogleTest built from source with libc++ (preset "libcxx");
#   2. the Qt layer and the Linux layer compiled with libc++ as well. They are
#      not linked: Debian's Qt is built against libstdc++ and returns its
#      std::string from exported functions (QByteArray::toStdString), which a
#      libc++ program cannot call. On macOS Qt and the program share libc++.
# Then checks that the portable folders include no Linux-only header.
set -eu
cd "$(dirname "$0")/.."
scripts/setup-debian.sh --test
python3 scripts/check-portable.py
cmake --preset libcxx
cmake --build --preset libcxx -j6
ctest --preset libcxx -j4
cmake --preset libcxx -B build/libcxx-qt -DCAPLUMINA_PORTABLE_ONLY=OFF
cmake --build build/libcxx-qt -j6 --target caplumina_qt caplumina_linux
