#!/bin/bash
# Two real processes: the second start hands its subtitle path (or, without
# one, a request to show the strip) to the running instance and exits; --help
# and --version never reach it; a missing path is reported and left out.
# Runs on a private session bus (dbus-run-session), in a private runtime and
# config folder, offscreen.
set -euo pipefail
program=$1

work=$(mktemp -d)
first=
cleanup() {
    [ -n "$first" ] && kill "$first" 2>/dev/null && wait "$first" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() { { echo "FAIL: $*"; echo "--- first instance's log:"; cat "$work/first.log"; } >&2; exit 1; }

mkdir -m 700 "$work/run"
mkdir -p "$work/config/Caplumina" "$work/subs"
printf '[General]\nDidOnboard=true\n' > "$work/config/Caplumina/Caplumina.conf"
printf '1\n00:00:01,000 --> 00:00:02,000\nHello\n' > "$work/subs/Show S01E02.srt"
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config HOME=$work QT_QPA_PLATFORM=offscreen
: > "$work/first.log"

# waits up to 10 s for the first instance's log to hold $1
await_log() {
    for _ in $(seq 100); do
        grep -qF -- "$1" "$work/first.log" && return 0
        sleep 0.1
    done
    fail "the first instance never logged: $1"
}

# the instance's socket (not the lock file a start holds a moment before it)
instance_socket() {
    for f in "$work"/run/caplumina/instance-*; do
        [ -S "$f" ] && { echo "$f"; return 0; }
    done
    return 1
}
# waits up to 20 s for an instance socket other than the one described by $1
# (its inode and change time, as stat prints them)
await_socket() {
    for _ in $(seq 200); do
        if s=$(instance_socket) && [ "$(stat -c '%i %z' "$s")" != "${1:-}" ]; then
            echo "$s"
            return 0
        fi
        sleep 0.1
    done
    fail "no new instance socket in $work/run/caplumina"
}

"$program" > "$work/first.log" 2>&1 &
first=$!
socket=$(await_socket)
[ "$(stat -c %a "$work/run/caplumina")" = 700 ] || fail "the socket folder is open to others"
[ -S "$socket" ] || fail "$socket is not a socket"

# A relative path, from another folder: the running one gets it absolute.
(cd "$work/subs" && timeout 20 "$program" "Show S01E02.srt") > "$work/second.out" 2>&1 ||
    fail "the second start did not end well: $(cat "$work/second.out")"
await_log "another start handed over $work/subs/Show S01E02.srt"

# A path that does not exist: reported, and the strip is asked for instead.
rc=0
timeout 20 "$program" "$work/missing.srt" > "$work/third.out" 2> "$work/third.err" || rc=$?
[ "$rc" = 0 ] || fail "a start with a missing file ended with $rc"
grep -qxF "caplumina: no such file: $work/missing.srt" "$work/third.err" ||
    fail "no 'no such file' line: $(cat "$work/third.err")"
await_log "another start asked for the strip"

# --help and --version print and exit without reaching the running one.
timeout 20 "$program" --help | grep -q '^Usage: caplumina \[SUBTITLE\]' || fail "--help"
[ "$(timeout 20 "$program" --version)" = "caplumina 0.1" ] || fail "--version"
rc=0
timeout 20 "$program" --no-such-option > /dev/null 2>&1 || rc=$?
[ "$rc" = 2 ] || fail "an unknown option ended with $rc, not 2"
sleep 0.3
[ "$(grep -c 'another start' "$work/first.log")" = 2 ] || fail "an option reached the running one"

# Only one instance ran all along, and it is still there.
kill -0 "$first" || fail "the first instance ended"
kill -KILL "$first"  # leaves its socket file behind
wait "$first" || true
first=
stale=$(stat -c '%i %z' "$socket")
# Once it has gone, a new start becomes the instance (the stale socket is taken over).
"$program" > "$work/first.log" 2>&1 &
first=$!
await_socket "$stale" > /dev/null
(timeout 20 "$program") > /dev/null 2>&1 || fail "a start next to the new instance failed"
await_log "another start asked for the strip"
echo "single instance: ok"
