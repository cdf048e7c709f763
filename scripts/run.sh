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
cmake --preset release >/dev/null
cmake --build --preset release --target caplumina
eval "set -- $args"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "caplumina: no display (DISPLAY and WAYLAND_DISPLAY are unset)."
    echo "caplumina: running under xvfb-run on a virtual 1440x900 screen; start it from a desktop session to see it."
    exec xvfb-run -a -s "-screen 0 1440x900x24" build/release/app/caplumina "$@"
fi
exec build/release/app/caplumina "$@"
