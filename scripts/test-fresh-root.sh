#!/bin/sh
# Runs the project's own set-up and tests on a fresh Debian 12 root, the way a
# new machine would: debootstrap (minbase), a clone of the committed HEAD, and
# the README's test command (or all of CI) in a clean environment, timed.
# Needs root and the network; takes long (it installs every package first).
#   scripts/test-fresh-root.sh [--ci] [--cores N]
#     --ci       run .ci/run (every stage) instead of scripts/test.sh
#     --cores N  run on the first N cores only (taskset), as a small machine
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then echo "needs root (debootstrap, chroot)"; exit 1; fi
command="scripts/test.sh"
cores=""
while [ $# -gt 0 ]; do
    case "$1" in
    --ci) command="bash .ci/run" ;;
    --cores) cores="$2"; shift ;;
    *) echo "usage: $0 [--ci] [--cores N]"; exit 2 ;;
    esac
    shift
done
. scripts/lib/fresh-root.sh
make_fresh_root
git clone -q --no-hardlinks . "$root/src/caplumina"
pin=""
[ -z "$cores" ] || pin="taskset -c 0-$((cores - 1))"
echo "== $command in the fresh root${cores:+ on $cores cores}"
start=$(date +%s)
rc=0
$pin chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 CI=true /bin/sh -c "cd /src/caplumina && $command" || rc=$?
echo "== $command ended with $rc after $(( $(date +%s) - start )) s; disk used by the root: $(du -sh "$root" | cut -f1)"
exit "$rc"
