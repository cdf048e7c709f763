#!/bin/sh
# Caplumina following a real mpv: plays a generated video titled "Episode 2"
# on a virtual 1440x900 display (Xvfb on a free display number, openbox,
# xcompmgr) and a private session bus, lets Caplumina auto-pick a 1,500-cue
# subtitle for it, and after SECONDS_TO_RUN (default 60) reports the CPU time
# of Caplumina and of its now-playing helper and writes a screenshot.
# With --idle no player runs and Caplumina shows its wordmark.
#
# In the same run, beside it, a plain Qt window repainting at 20 Hz
# (repaint_reference) is measured over the same seconds as the reference.
#
#   bench/program/follow-mpv.sh [--idle] [OUT.png]
#
# Needs a release build (cmake --preset release && cmake --build --preset release).
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
app=${APP:-$root/build/release/app/caplumina}
reference=${REFERENCE:-$root/build/release/bench/program/repaint_reference}
secs=${SECONDS_TO_RUN:-60}

if [ "${1:-}" = "--inner" ]; then
    work=$2; shot=$3; mode=$4
    pids=""
    cleanup() { for p in $pids; do kill "$p" 2>/dev/null || true; done; }
    trap cleanup EXIT INT TERM
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 & pids="$!"
    exec 3>&-
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$work/display")"
    openbox >/dev/null 2>&1 & pids="$! $pids"
    xcompmgr >/dev/null 2>&1 & pids="$! $pids"
    if [ "$mode" = follow ]; then
        mpv --no-config --script=/usr/lib/mpv-mpris/mpris.so --ao=null --quiet \
            --geometry=1280x720+80+40 --loop-file=inf "$work/Episode 2.mkv" >/dev/null 2>&1 &
        pids="$! $pids"
        sleep 2
    fi
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config "$app" >"$work/caplumina.log" 2>&1 &
    cap=$!; pids="$cap $pids"
    # Placed where it covers neither the panel nor the player's picture under it.
    "$reference" -geometry 612x125+0+0 >/dev/null 2>&1 & ref=$!; pids="$ref $pids"
    sleep 5 # settle: auto-pick, first frames
    ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
    helper=$(pgrep -P "$cap" | head -1 || true)
    c0=$(ticks "$cap"); r0=$(ticks "$ref"); h0=$([ -n "$helper" ] && ticks "$helper" || echo 0)
    sleep "$secs"
    c1=$(ticks "$cap"); r1=$(ticks "$ref"); h1=$([ -n "$helper" ] && ticks "$helper" || echo 0)
    hz=$(getconf CLK_TCK)
    mkdir -p "$(dirname "$shot")"
    import -window root "$shot" 2>/dev/null || true
    echo "mode: $mode; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
    awk -v c="$((c1 - c0))" -v r="$((r1 - r0))" -v h="$((h1 - h0))" -v hz="$hz" -v s="$secs" 'BEGIN {
        printf "caplumina: %.2f s CPU in %d s = %.2f %% of one core\n", c / hz, s, 100 * c / hz / s;
        printf "now-playing helper: %.2f s CPU = %.2f %% of one core\n", h / hz, 100 * h / hz / s;
        printf "plain Qt window at 20 Hz: %.2f s CPU = %.2f %% of one core\n", r / hz, 100 * r / hz / s }'
    tail -n 3 "$work/caplumina.log" || true
    exit 0
fi

mode=follow
if [ "${1:-}" = "--idle" ]; then mode=idle; shift; fi
shot=${1:-$root/bench/results/$( [ "$mode" = idle ] && echo idle || echo follow-mpv).png}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/subs" "$work/home/.config/Caplumina"
# 1,500 cues of two lines each, one every 2.4 s.
awk 'BEGIN {
    for (i = 0; i < 1500; i++) {
        s = i * 2.4 + 0.5; e = s + 2.0;
        printf "%d\n%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d\n", i + 1,
            s / 3600, (s % 3600) / 60, s % 60, (s - int(s)) * 1000,
            e / 3600, (e % 3600) / 60, e % 60, (e - int(e)) * 1000;
        printf "Line %d of the episode,\nfollowing the picture.\n\n", i + 1 }
}' > "$work/subs/Show.S01E02.srt"
cat > "$work/home/.config/Caplumina/Caplumina.conf" <<CONF
[General]
DidOnboard=true
PlayerName=mpv
SubtitleFolder=$work/subs
CONF
if [ "$mode" = follow ]; then
    ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$((secs + 20))" \
        -c:v libx264 -preset ultrafast -metadata "title=Episode 2" "$work/Episode 2.mkv"
fi
dbus-run-session -- "$0" --inner "$work" "$shot" "$mode"
