# Sourced by the scripts that try the project on a fresh Debian 12 root.
# Makes one (debootstrap, minbase) from the machine's own Debian mirror, with
# the machine's apt sources, and the file systems a desktop program's tests
# need; removes it all on exit. Needs root.
#   make_fresh_root         sets $root
#   in_root 'COMMANDS'      runs them in the root with a clean environment

# The first Debian mirror of this machine's apt sources (deb822 or one-line
# form), so that the root is made from where the machine installs its own.
machine_mirror() {
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        uri=$(awk '/^URIs:/ && /debian/ && !/security/ { print $2; exit }' "$f")
        [ -z "$uri" ] || { echo "$uri"; return; }
    done
    uri=$(awk '$1 == "deb" && /debian/ && !/security/ {
        for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
        /etc/apt/sources.list 2>/dev/null)
    echo "${uri:-http://deb.debian.org/debian}"
}

unmount_fresh_root() {
    for m in dev/shm dev/pts sys proc; do umount -l "$root/$m" 2>/dev/null || true; done
}

make_fresh_root() {
    command -v debootstrap >/dev/null ||
        apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends debootstrap
    root=$(mktemp -d /var/tmp/caplumina-root.XXXXXX)
    # The root's / is this folder: mktemp makes it private, and then apt's
    # unprivileged _apt user cannot reach its download folders.
    chmod 755 "$root"
    trap 'unmount_fresh_root; rm -rf "$root"' EXIT
    trap 'exit 130' INT TERM
    mirror=$(machine_mirror)
    echo "== debootstrap bookworm (minbase) from $mirror into $root"
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 ||
        { tail -20 "$root.log"; rm -f "$root.log"; exit 1; }
    rm -f "$root.log"
    # The machine's own sources (its mirror, its updates and security suites),
    # without the ones it has switched off.
    if ls /etc/apt/sources.list.d/*.sources >/dev/null 2>&1; then
        rm -f "$root/etc/apt/sources.list"
        cp /etc/apt/sources.list.d/*.sources "$root/etc/apt/sources.list.d/"
    elif [ -f /etc/apt/sources.list ]; then
        cp /etc/apt/sources.list "$root/etc/apt/sources.list"
    fi
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    # debootstrap made the device nodes. Terminals of the root's own (without
    # them apt's and dpkg's children warn) and shared memory for Qt and X.
    mkdir -p "$root/dev/pts" "$root/dev/shm"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    ln -sf pts/ptmx "$root/dev/ptmx"
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"
}

in_root() {
    chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive /bin/sh -eu -c "$1"
}
