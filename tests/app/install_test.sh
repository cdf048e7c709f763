#!/bin/bash
# The install: `cmake --install` into a scratch prefix puts every file where
# the desktop and the program look for it; the menu entry and the AppStream
# metadata pass their validators; the installed program runs and its
# now-playing helper is found from it.
set -euo pipefail
build=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

desktop-file-validate "$source_dir/data/org.caplumina.Caplumina.desktop" ||
    fail "desktop-file-validate"
appstreamcli validate --no-net "$build/data/org.caplumina.Caplumina.metainfo.xml" ||
    fail "appstreamcli validate"

cmake --install "$build" --prefix "$work/usr" > "$work/install.log" || fail "cmake --install"
p=$work/usr
for f in bin/caplumina \
         lib/caplumina/MediaRemoteAdapter.framework/caplumina-nowplaying \
         share/caplumina/mediaremote-adapter.pl \
         share/applications/org.caplumina.Caplumina.desktop \
         share/metainfo/org.caplumina.Caplumina.metainfo.xml \
         share/icons/hicolor/scalable/apps/caplumina.svg \
         share/man/man1/caplumina.1.gz; do
    [ -f "$p/$f" ] || fail "$f was not installed"
done
[ -x "$p/bin/caplumina" ] && [ -x "$p/lib/caplumina/MediaRemoteAdapter.framework/caplumina-nowplaying" ] ||
    fail "the programs are not executable"
# Nothing but the program's own files.
extra=$(cd "$p" && find . -type f | grep -vE '^\./(bin/caplumina|lib/caplumina/|share/(caplumina|applications|metainfo|icons/hicolor)/|share/man/man1/caplumina\.1\.gz$)' || true)
[ -z "$extra" ] || fail "files that do not belong to the program: $extra"

# Each PNG size is the size its folder says.
for size in 16 22 24 32 48 64 128 256; do
    png=$p/share/icons/hicolor/${size}x${size}/apps/caplumina.png
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    read -r w h < <(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$png")
    [ "$w" = "$size" ] && [ "$h" = "$size" ] || fail "$png is ${w}x${h}"
done
grep -q '<svg' "$p/share/icons/hicolor/scalable/apps/caplumina.svg" || fail "the SVG icon is not SVG"

# The installed program runs, and the helper is found from it: the program
# starts the script exactly so, and the script hands over to the helper.
[ "$("$p/bin/caplumina" --version)" = "caplumina 0.1" ] || fail "the installed program does not run"
grep -qx 'Exec=caplumina %f' "$p/share/applications/org.caplumina.Caplumina.desktop" ||
    fail "the menu entry does not start caplumina with a file"
rc=0
dbus-run-session -- timeout 2 /usr/bin/perl "$p/share/caplumina/mediaremote-adapter.pl" \
    "$p/lib/caplumina/MediaRemoteAdapter.framework" stream > "$work/helper.out" 2> "$work/helper.err" || rc=$?
[ "$rc" = 124 ] || fail "the installed helper did not keep running (rc $rc): $(cat "$work/helper.err")"
# The manual page reads as one: man renders it without a warning and it names
# the program's options.
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$p/share/man/man1/caplumina.1.gz" 2> "$work/man.err") ||
    fail "man cannot render the manual page: $(cat "$work/man.err")"
[ ! -s "$work/man.err" ] || fail "the manual page has warnings: $(cat "$work/man.err")"
for word in --help --version --render-png --preview Caplumina.conf .sync.json; do
    grep -qF -- "$word" <<<"$page" || fail "the manual page does not mention $word"
done
echo "install: ok"
