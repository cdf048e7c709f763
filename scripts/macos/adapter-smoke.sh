#!/bin/sh
# Runs the bundled now-playing adapter against the system's real now-playing
# service for a few seconds, the way the program starts it:
#
#   adapter-smoke.sh Caplumina.app [SECONDS]
#
# Passes when the adapter is still streaming when stopped and every line it
# printed is a JSON object (nothing playing prints at most an empty payload:
# a pass). Fails when it ends by itself, is killed by a signal it did not get
# from here (a crash), or reports a load failure (a missing symbol, a library
# dyld refuses).
set -u
app=${1:?usage: adapter-smoke.sh Caplumina.app [SECONDS]}
seconds=${2:-5}
contents="$app/Contents"
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
/usr/bin/perl "$contents/Resources/mediaremote-adapter.pl" \
  "$contents/Frameworks/MediaRemoteAdapter.framework" stream >"$out" 2>"$err" &
pid=$!
sleep "$seconds"
if kill -0 "$pid" 2>/dev/null; then
  kill -TERM "$pid"
  wait "$pid"
  status=stopped
else
  wait "$pid"
  status="ended by itself with status $?"
fi
echo "adapter: $status; $(wc -l <"$out" | tr -d ' ') line(s) printed"
head -n 5 "$out"
if [ -s "$err" ]; then
  echo "adapter's errors:"
  cat "$err"
fi
if [ "$status" != stopped ]; then
  echo "FAIL: the adapter did not keep streaming" >&2
  exit 1
fi
if grep -E -q "dyld|Symbol not found|Library not loaded|cannot load|has no stream" "$err"; then
  echo "FAIL: the adapter could not load its library" >&2
  exit 1
fi
# Every line a JSON object.
python3 - "$out" <<'PY' || exit 1
import json, sys
for number, line in enumerate(open(sys.argv[1], encoding="utf-8"), 1):
    value = json.loads(line)
    if not isinstance(value, dict):
        sys.exit(f"FAIL: line {number} is not a JSON object: {line!r}")
PY
echo "the adapter streams from the real now-playing service"
