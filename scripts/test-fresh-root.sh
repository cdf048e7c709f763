#!/bin/sh
# Runs the project's own set-up and tests on a fresh Debian 12 root, the way a
# new machine would: debootstrap (minbase), a clone of the committed HEAD, and
# the README's test command (or all of CI) in a clean environment, timed.
# Needs root and the network; takes long (it installs every package first).
#   scripts/test-fresh-root.sh [--ci | --run] [--cores N]
#     --ci       run .ci/run (every stage) instead of scripts/test.sh
#     --run      run scripts/run.sh instead, until the program has run 10 s
#     --cores N  run on the first N cores only (taskset), as a small machine
set -eu
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then echo "needs root (debootstrap, chroot)"; exit 1; fi
command="scripts/test.sh"
label="scripts/test.sh"
cores=""
while [ $# -gt 0 ]; do
    case "$1" in
    --ci) command="bash .ci/run"; label=".ci/run" ;;
    # run.sh ends in xvfb-run (no display here), whose child is the program.
    --run) label="scripts/run.sh"
           command='program() { for s in /proc/[0-9]*/stat; do
                   read -r pid name state parent rest <"$s" 2>/dev/null || continue
                   [ "$parent" = "$p" ] && [ "$name" = "(caplumina)" ] && echo "$pid"; done; }
           scripts/run.sh & p=$!
           until [ -n "$(program)" ]; do kill -0 $p 2>/dev/null || exit 1; sleep 1; done
           echo "the program started"; sleep 10
           [ -n "$(program)" ] || exit 1; echo "still running after 10 s"
           kill $(program); wait $p || true' ;;
    --cores) cores="$2"; shift ;;
    *) echo "usage: $0 [--ci | --run] [--cores N]"; exit 2 ;;
    esac
    shift
done
. scripts/lib/fresh-root.sh
make_fresh_root
git clone -q --no-hardlinks . "$root/src/caplumina"
pin=""
[ -z "$cores" ] || pin="taskset -c 0-$((cores - 1))"
echo "== $label in the fresh root${cores:+ on $cores cores}"
start=$(date +%s)
rc=0
$pin chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 CI=true /bin/sh -c "cd /src/caplumina && $command" || rc=$?
echo "== $label ended with $rc after $(( $(date +%s) - start )) s; disk used by the root: $(du -sh "$root" | cut -f1)"
exit "$rc"
