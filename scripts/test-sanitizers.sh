#!/bin/sh
# Runs every test under AddressSanitizer + UndefinedBehaviorSanitizer, and the
# tests labelled "threads" (sync sources, child processes) under ThreadSanitizer.
set -eu
cd "$(dirname "$0")/.."
scripts/setup-debian.sh --test
cmake --preset asan
cmake --build --preset asan
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" ctest --preset asan
cmake --preset tsan
cmake --build --preset tsan
QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --preset tsan -L threads
