#!/bin/sh
# Installs what is missing, builds and starts Caplumina. An optional argument
# is the subtitle file to load at start.
set -eu
args=""
for a in "$@"; do
    if [ -e "$a" ]; then a=$(realpath "$a"); fi
    args="$args$(printf '%s' "$a" | sed "s/'/'\\\\''/g; s/^/'/; s/\$/'/") "
done
cd "$(dirname "$0")/.."
scripts/setup-debian.sh
# A build of its own, without the tests and benchmarks (their tools are not
# installed for running).
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCAPLUMINA_TESTS=OFF -DCAPLUMINA_BENCH=OFF >/dev/null
cmake --build build/run --target caplumina caplumina-nowplaying
eval "set -- $args"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "caplumina: no display (DISPLAY and WAYLAND_DISPLAY are unset)."
    echo "caplumina: running under xvfb-run on a virtual 1440x900 screen; start it from a desktop session to see it."
    echo "caplumina: to stop it, press Ctrl+C here, or from another terminal: kill \$(pidof caplumina)"
    exec xvfb-run -a -s "-screen 0 1440x900x24" build/run/app/caplumina "$@"
fi
exec build/run/app/caplumina "$@"
