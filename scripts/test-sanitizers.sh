#!/bin/sh
# Runs every test under AddressSanitizer + UndefinedBehaviorSanitizer, and the
# tests labelled "threads" (sync sources, child processes) under ThreadSanitizer.
# Both halves always run; the script fails at the end when either failed.
set -eu
cd "$(dirname "$0")/.."
scripts/setup-debian.sh --test

asan=0
{
    cmake --preset asan &&
    cmake --build --preset asan &&
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
      LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" ctest --preset asan
} || asan=1

tsan=0
{
    cmake --preset tsan &&
    cmake --build --preset tsan &&
    QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
      ctest --preset tsan -L threads
} || tsan=1

[ "$asan" -eq 0 ] || echo "test-sanitizers: the AddressSanitizer run failed" >&2
[ "$tsan" -eq 0 ] || echo "test-sanitizers: the ThreadSanitizer run failed" >&2
[ "$asan" -eq 0 ] && [ "$tsan" -eq 0 ]
