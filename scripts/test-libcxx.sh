#!/bin/sh
# Builds with clang and libc++ (the standard library macOS ships) and runs the
# tests of everything that can link with it here:
#   1. the core, the POSIX layer, the macOS layer's rules and their tests,
#      GoogleTest built from source with libc++ (preset "libcxx");
#   2. the Qt layer and the Linux layer compiled with libc++ as well. They are
#      not linked: Debian's Qt is built against libstdc++ and returns its
#      std::string from exported functions (QByteArray::toStdString), which a
#      libc++ program cannot call. On macOS Qt and the program share libc++.
#   3. what a macOS build (CAPLUMINA_PLATFORM=mac) compiles, configured here,
#      checked target by target (tests/mac/MacBuildPlanTest.py) and compiled
#      with libc++: every C++ source but the Apple-only ones, not linked.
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
python3 tests/mac/MacBuildPlanTest.py --source . --build build/libcxx-mac \
  --cmake "$(command -v cmake)" --objcxx "$(command -v clang++)" --compile --jobs 6 -- \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DCAPLUMINA_WERROR=ON -DCAPLUMINA_BENCH=OFF \
  -DCAPLUMINA_GTEST_SOURCE=/usr/src/googletest
