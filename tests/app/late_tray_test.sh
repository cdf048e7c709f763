#!/bin/bash
# A tray that appears after the program started is used: on a virtual X
# screen with no tray the program says so once; then a tray (trayer) starts,
# and the tray icon docks in it within the watch interval. Runs on a private
# session bus, with its own runtime and config folders.
set -euo pipefail
program=$1
command -v trayer > /dev/null || { echo "SKIP: trayer is not installed"; exit 77; }

. "$(dirname "$0")/virtual-screen.sh"

"$program" > "$work/program.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q 'no system tray' "$work/program.log" && break; sleep 0.1; done
grep -q 'no system tray' "$work/program.log" || fail "no line about the missing tray"

trayer --widthtype pixel --width 200 > /dev/null 2>&1 &
pids+=($!)
docked() { xwininfo -root -tree | grep -A4 '("panel" "trayer")' | grep -q '"Caplumina"'; }
for _ in $(seq 100); do docked && break; sleep 0.1; done
docked || fail "the tray icon never docked in the tray that came later"
[ "$(grep -c 'no system tray' "$work/program.log")" = 1 ] || fail "the missing-tray line came more than once"
echo "late tray: ok"
