#!/bin/sh
# The release build, optimised as users get it, compiles without a single
# compiler warning: GCC finds some (-Wrestrict, -Wmaybe-uninitialized) only
# where it inlines, which the debug build's warnings-as-errors never sees.
set -eu
cd "$(dirname "$0")/.."
dir=build/release-check
rm -rf "$dir"
cmake --preset release -B "$dir" > /dev/null
mkdir -p "$dir"
if ! cmake --build "$dir" > "$dir/build.log" 2>&1; then
    tail -n 60 "$dir/build.log" >&2
    exit 1
fi
if grep -n -B 12 'warning:' "$dir/build.log" >&2; then
    echo "release build: compiler warnings (above)" >&2
    exit 1
fi
echo "release build: no compiler warning"
