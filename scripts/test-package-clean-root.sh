#!/bin/sh
# Installs the Debian package on a fresh Debian 12 root (debootstrap, minbase),
# starts the program as the desktop menu would (the menu entry's Exec line,
# with a subtitle file, on a virtual X screen), then removes the package and
# checks that nothing of it is left. Needs root and the network (it downloads
# Debian 12). Not part of CI: it takes minutes. Usage:
#   scripts/test-package-clean-root.sh [caplumina_VERSION_ARCH.deb]
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then echo "needs root (debootstrap, chroot)"; exit 1; fi
if [ $# -ge 1 ]; then deb=$(realpath "$1"); else deb=$(scripts/package.sh | tail -1); fi
[ -f "$deb" ] || { echo "no package at $deb"; exit 1; }
. scripts/lib/fresh-root.sh
make_fresh_root
# apt installs a local package as its unprivileged _apt user: the folder and
# the file must be readable by it, or apt warns that it downloads as root.
mkdir -p "$root/var/cache/caplumina-test"
cp "$deb" "$root/var/cache/caplumina-test/"
chmod 755 "$root/var/cache/caplumina-test"
chmod 644 "$root/var/cache/caplumina-test/"*
name=$(basename "$deb")

echo "== apt install ./$name"
in_root "apt-get -qq update && cd /var/cache/caplumina-test &&
    apt-get install -y --no-install-recommends ./$name" |
    grep -E '^(Setting up caplumina|The following NEW packages)|newly installed'
in_root "dpkg -s caplumina | grep -E '^(Status|Depends|Recommends|Suggests):'"

echo "== the menu entry"
in_root "grep -E '^(Name|Exec|Icon|Categories|MimeType)=' /usr/share/applications/org.caplumina.Caplumina.desktop"
in_root "ls /usr/share/icons/hicolor/*/apps/caplumina.* | wc -l | sed 's/^/icons: /'"

echo "== started from the menu entry's Exec line (virtual X screen)"
in_root "apt-get install -y -qq --no-install-recommends xvfb xauth >/dev/null 2>&1"
in_root "
printf '1\n00:00:01,000 --> 00:00:09,000\nHello from the package\n' > /tmp/test.srt
exec_line=\$(sed -n 's/^Exec=//p' /usr/share/applications/org.caplumina.Caplumina.desktop)
cmd=\$(printf '%s' \"\$exec_line\" | sed 's|%f|/tmp/test.srt|')
echo \"running: \$cmd\"
mkdir -p /tmp/home && export HOME=/tmp/home
# Xvfb picks a display that is free (-displayfd): the root shares the host's
# abstract X sockets, so a number free in the root's /tmp may be the host's.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>/tmp/display 2>/dev/null &
xvfb=\$!
for i in 1 2 3 4 5 6 7 8 9 10; do [ -s /tmp/display ] && break; sleep 0.5; done
export DISPLAY=:\$(cat /tmp/display)
rc=0; timeout 6 \$cmd >/tmp/run.log 2>&1 || rc=\$?
kill \$xvfb
cat /tmp/run.log
if [ \$rc -ne 124 ]; then echo \"the program ended by itself with \$rc\"; exit 1; fi
echo 'still running after 6 s: ok'
caplumina --version
"

echo "== apt remove (then a purge of what it kept, and apt autoremove)"
in_root "apt-get remove -y caplumina | grep -E '^(Removing|The following packages will be REMOVED)|removed'
if dpkg -s caplumina 2>/dev/null | grep -q '^Status: deinstall ok config-files'; then
    dpkg --purge caplumina >/dev/null
fi
apt-get autoremove -y -qq >/dev/null"
in_root "
if dpkg -s caplumina >/dev/null 2>&1; then echo 'still known to dpkg'; exit 1; fi
for p in /usr/bin/caplumina /usr/lib/caplumina /usr/share/caplumina \
         /usr/share/applications/org.caplumina.Caplumina.desktop \
         /usr/share/metainfo/org.caplumina.Caplumina.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/caplumina.svg; do
    if [ -e \$p ]; then echo \"left behind: \$p\"; exit 1; fi
done
echo 'removed cleanly'
"
echo "== clean root: ok"
