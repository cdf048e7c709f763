#!/bin/sh
# The longest stall of the main thread while a player stops answering: the
# program's playback source follows "any player" on a private session bus; a
# fake MPRIS player plays, then is stopped with SIGSTOP for SECONDS (default
# 30) while a 50 ms timer on the main thread asks for the snapshot, as the
# tick does, and measures how late each tick comes.
#
#   bench/linux/stall-probe.sh [BUILD_DIR] [SECONDS]     (default build/debug, 30)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/debug}
exec dbus-run-session -- "$build/bench/linux/linux_stall_probe" "${2:-30}"
