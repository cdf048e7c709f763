#!/bin/sh
# Installs what is missing, builds from a clean tree and runs every test.
set -eu
cd "$(dirname "$0")/.."
scripts/setup-debian.sh --test
rm -rf build/debug
cmake --preset debug
cmake --build --preset debug
# The "realtime" tests hear a player where the answer may vary from run to run;
# run them by hand (ctest -L realtime).
QT_QPA_PLATFORM=offscreen ctest --preset debug -LE realtime
# The Qt tests again with each set of system fonts alone.
scripts/test-font-sets.sh debug
