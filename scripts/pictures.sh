#!/bin/sh
# Takes every picture the documentation and the AppStream metadata show, from
# the program itself, on virtual screens (Xvfb with openbox, xcompmgr):
#   - the strip in each of its looks (scripts/screenshots.sh, --preview), and
#     overlapping cues of a fixture (--render-png);
#   - the running program following mpv, with one and two subtitles
#     (scripts/screenshot-mpv.sh);
#   - the menu and the windows (BUILD_DIR/tests/qt/ui_screenshots).
#
#   scripts/pictures.sh [BUILD_DIR] [OUT_DIR]   (default build/debug, docs/pictures)
#
# Needs the test tools (scripts/setup-debian.sh --test) and a build with its
# tests. Look at the pictures before committing them.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/debug}
out=${2:-docs/pictures}
for program in "$build/app/caplumina" "$build/tests/qt/ui_screenshots"; do
    [ -x "$program" ] || { echo "pictures: build $program first" >&2; exit 1; }
done
mkdir -p "$out"
scripts/screenshots.sh "$build" "$out"
# Overlapping cues, as the subtitle formats page shows them.
QT_QPA_PLATFORM=offscreen "$build/app/caplumina" --render-png "$out/formats-overlap.png" \
    --size 720x125 --at 5 tests/subtitles/fixtures/overlap-scene.vtt >/dev/null 2>&1
APP=$(realpath "$build/app/caplumina") scripts/screenshot-mpv.sh "$out"
xvfb-run -a -s "-screen 0 1440x900x24" sh -c '
    openbox >/dev/null 2>&1 & wm=$!
    sleep 1
    "$0" "$1" >/dev/null; rc=$?
    kill $wm 2>/dev/null || true
    exit $rc' "$build/tests/qt/ui_screenshots" "$out"
