#!/bin/sh
# Builds the Debian package of Caplumina: a release build without tests or
# benchmarks in build/package, then CPack. Prints the path of the .deb.
set -eu
cd "$(dirname "$0")/.."
scripts/setup-debian.sh --package
cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCAPLUMINA_TESTS=OFF -DCAPLUMINA_BENCH=OFF >/dev/null
cmake --build build/package -j"${JOBS:-6}"
(cd build/package && cpack -G DEB >/dev/null)
ls "$PWD"/build/package/caplumina_*.deb
