#!/bin/bash
# The documentation's pictures can still be taken: scripts/pictures.sh runs
# against this build into a scratch folder and makes every picture that the
# README, the pages of docs/ and the AppStream metadata show, each a PNG.
# Not whether the pixels stay the same: fonts and timing move them.
#   pictures_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Pictures of measurements, not of the program alone (see docs/development.md).
not_scripted="follow-vlc.png wayland-sway.png wayland-weston.png"

# Every picture named: README.md links docs/..., the pages link relative to
# docs/, the metainfo links from the published docs/ folder.
shown=$(cd "$source_dir" && {
    grep -oE '\(docs/[^)]*\.png\)' README.md | tr -d '()' | sed 's|^docs/||'
    grep -ohE '\]\([^)]*\.png\)' docs/*.md | sed 's/^](//; s/)$//'
    grep -oE '@CAPLUMINA_SCREENSHOT_BASE_URL@/[^<]*\.png' data/*.metainfo.xml.in |
        sed 's|^@CAPLUMINA_SCREENSHOT_BASE_URL@/||'
} | sort -u)
[ -n "$shown" ] || fail "no pictures found in the documentation"
for picture in $shown; do
    [ -f "$source_dir/docs/$picture" ] || fail "docs/$picture is shown but not in the repository"
done

# The script takes its own virtual screens; the tests' offscreen platform
# would draw the previews nowhere.
env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY \
    "$source_dir/scripts/pictures.sh" "$build" "$work/pictures" > "$work/log" 2>&1 ||
    fail "scripts/pictures.sh failed: $(tail -20 "$work/log")"

for picture in $shown; do
    name=${picture#pictures/}
    case " $not_scripted " in *" $name "*) continue ;; esac
    [ "$name" != "$picture" ] || fail "$picture is not in docs/pictures/, where the script puts pictures"
    made=$work/pictures/$name
    [ -s "$made" ] || fail "scripts/pictures.sh did not make $name"
    [ "$(head -c 8 "$made" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
        fail "$name is not a PNG"
done
echo "pictures: ok ($(echo "$shown" | wc -l) shown)"
