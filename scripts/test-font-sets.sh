#!/bin/sh
# Runs the Qt tests (label "qt") of a built preset under fontconfig
# configurations that each see one set of system fonts only, so that no
# drawn pixel depends on the fonts a machine happens to have. A set whose
# folder is missing here is reported and skipped.
#   scripts/test-font-sets.sh [PRESET]     (default: debug)
set -eu
cd "$(dirname "$0")/.."
preset="${1:-debug}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT INT TERM

failed=""
for set in noto-core:/usr/share/fonts/truetype/noto \
           noto-cjk:/usr/share/fonts/opentype/noto \
           dejavu:/usr/share/fonts/truetype/dejavu; do
    name="${set%%:*}"
    folder="${set#*:}"
    if [ ! -d "$folder" ]; then
        echo "font set $name: $folder is missing, skipped"
        continue
    fi
    mkdir -p "$work/$name/cache"
    cat > "$work/$name/fonts.conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>$folder</dir>
  <cachedir>$work/$name/cache</cachedir>
</fontconfig>
CONF
    echo "font set $name: $(FONTCONFIG_FILE="$work/$name/fonts.conf" fc-list | wc -l) faces"
    if ! FONTCONFIG_FILE="$work/$name/fonts.conf" QT_QPA_PLATFORM=offscreen \
        ctest --preset "$preset" -L qt --output-on-failure; then
        failed="$failed $name"
    fi
done
if [ -n "$failed" ]; then
    echo "Qt tests failed with the font sets:$failed" >&2
    exit 1
fi
