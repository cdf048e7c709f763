#!/bin/sh
# How closely the study controls steer real players: runs the end-to-end
# steering test (tests/linux/steer_test.cpp: replay, next line, pause at two
# lines' ends, with mpv and VLC, windowed and in full screen, on a private
# session bus and Xvfb with openbox) and prints its figures.
#
#   bench/program/study-steering.sh [BUILD_DIR]     (default: build/debug)
#
# VLC refuses to run as root: run as root, the test runs as a temporary user
# (removed at the end, with every process it started); otherwise as the caller.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/debug}
test_bin=$build/tests/linux/linux_steer_test
[ -x "$test_bin" ] || { echo "study-steering: build $test_bin first" >&2; exit 1; }

echo "machine: $(nproc) cores, load before: $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC')"
if [ "$(id -u)" = 0 ]; then
    . "$root/bench/program/player-user.sh"
    player_user study-steering
    export XDG_RUNTIME_DIR="$work/run"
    mkdir -p "$XDG_RUNTIME_DIR" && chown "$user" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    chown "$user" "$work/home"
    su "$user" -s /bin/sh -c "cd '$work/home' && HOME='$work/home' XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR' TMPDIR='$work/home' '$test_bin'" |
        grep -E '^\[ (figures|       OK|  FAILED|  SKIPPED) '
else
    "$test_bin" | grep -E '^\[ (figures|       OK|  FAILED|  SKIPPED) '
fi
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
