#!/bin/bash
# One click on the strip's text or status line gives it the keyboard, every
# time, under a real window manager (openbox with a compositing manager on a
# virtual X screen, then without the compositing manager) and with
# the machine busy: another window takes the focus, a click on the strip,
# then a key that the strip must have had (its opacity, kept in the settings).
# Runs on a private session bus, with its own runtime and config folders.
set -euo pipefail
program=$1
for tool in Xvfb openbox xcompmgr xdotool xmessage xwininfo; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

. "$(dirname "$0")/virtual-screen.sh"

openbox > /dev/null 2>&1 &
pids+=($!)
# A compositing manager, as desktops have: the strip takes clicks on the whole
# of its status line and text, not only on their opaque pixels.
xcompmgr > /dev/null 2>&1 &
compositor=$!
pids+=($!)
xmessage -geometry 400x120+60+60 "another program" > /dev/null 2>&1 &
pids+=($!)
"$program" > "$work/program.log" 2>&1 &
pids+=($!)

strip=
for _ in $(seq 100); do
    strip=$(xdotool search --onlyvisible --classname caplumina 2>/dev/null | head -1) || true
    [ -n "$strip" ] && break
    sleep 0.1
done
[ -n "$strip" ] || fail "the strip never showed"
other=$(xdotool search --name xmessage | head -1)
[ -n "$other" ] || fail "xmessage never showed"
eval "$(xdotool getwindowgeometry --shell "$strip")"
# The status line is 4 to 21 points above the strip's bottom, centred; the
# wordmark sits in the middle of the strip.
statusX=$((X + WIDTH / 2)) statusY=$((Y + HEIGHT - 12))
textX=$((X + WIDTH / 2)) textY=$((Y + HEIGHT / 2))

# A busy machine: two busy loops, as many as the cores a CI runner has.
for _ in 1 2; do nice -n 5 bash -c 'while :; do :; done' & pids+=($!); done

alpha() { sed -n 's/^PanelAlpha=//p' "$conf"; }
same() { awk -v g="${1:-0}" -v w="$2" 'BEGIN { exit !(g - w < 0.001 && w - g < 0.001) }'; }
wantAlpha=0.92
# rounds PHASE KEY STEP: eight rounds, the key changing the opacity by STEP.
rounds() {
    local phase=$1 key=$2 step=$3 round got
    for round in $(seq 8); do
        # The other window is clicked until the window manager gives it the
        # focus (a busy machine may take a while to map and manage it).
        for _ in $(seq 100); do
            xdotool mousemove 200 120 click 1
            sleep 0.1
            [ "$(xdotool getwindowfocus)" = "$other" ] && break
        done
        [ "$(xdotool getwindowfocus)" = "$other" ] ||
            fail "$phase, round $round: the other window never took the focus"
        if [ $((round % 2)) = 1 ]; then
            xdotool mousemove $statusX $statusY click 1
        else
            xdotool mousemove $textX $textY click 1
        fi
        # The strip has the keyboard within a moment (as a hand reaches a key).
        for _ in $(seq 30); do [ "$(xdotool getwindowfocus)" = "$strip" ] && break; sleep 0.05; done
        xdotool key "$key"
        wantAlpha=$(awk -v a="$wantAlpha" -v s="$step" 'BEGIN { printf "%.2f", a + s }')
        for _ in $(seq 50); do
            got=$(alpha)
            same "$got" "$wantAlpha" && break
            sleep 0.1
        done
        same "$got" "$wantAlpha" ||
            fail "$phase, round $round: after one click the key did not reach the strip (opacity ${got:-unset}, wanted $wantAlpha)"
    done
}
rounds "with a compositor" 9 -0.05
# Without one the window keeps only what it draws: the status line still
# takes the click between its letters.
kill "$compositor"
sleep 2
rounds "without a compositor" 0 0.05
echo "strip focus: ok"
