#!/bin/sh
# The picture of two tracks over a playing mpv: a Chinese first track and its
# English second track above it, on a virtual 1440x900 screen (Xvfb, openbox,
# xcompmgr) and a private session bus.
#
#   scripts/screenshot-second-track.sh [OUT.png]
#
# Needs a release build (cmake --preset release && cmake --build --preset release).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
app=${APP:-$root/build/release/app/caplumina}
out=${1:-$root/docs/pictures/second-track.png}

if [ "${1:-}" = "--inner" ]; then
    work=$2; out=$3
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
    trap 'kill $xvfb 2>/dev/null || true' EXIT
    sleep 1
    DISPLAY=:$(cat "$work/display"); export DISPLAY
    openbox >/dev/null 2>&1 & wm=$!
    xcompmgr >/dev/null 2>&1 & comp=$!
    mpv --no-config --script=/usr/lib/mpv-mpris/mpris.so --ao=null --quiet \
        --geometry=1280x720+80+40 --loop-file=inf "$work/Show S01E02.mkv" >/dev/null 2>&1 & mpv=$!
    sleep 2
    HOME=$work/home XDG_CONFIG_HOME=$work/home/.config \
        "$app" "$work/subs/Show.S01E02.zh.srt" >"$work/caplumina.log" 2>&1 & cap=$!
    sleep 9
    import -window root "$out"
    kill "$cap" "$mpv" "$comp" "$wm" 2>/dev/null || true
    wait "$cap" 2>/dev/null || true
    exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/subs" "$work/home/.config/Caplumina"
cues() { # a cue every 3 s, the same line each time
    awk -v line="$1" 'BEGIN { for (i = 0; i < 40; i++) { s = i * 3 + 0.5; e = s + 2.6;
        printf "%d\n%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d\n%s\n\n", i + 1,
            s / 3600, (s % 3600) / 60, s % 60, (s - int(s)) * 1000,
            e / 3600, (e % 3600) / 60, e % 60, (e - int(e)) * 1000, line } }'
}
cues "我们明天早上在车站见面，好吗？" > "$work/subs/Show.S01E02.zh.srt"
cues "Shall we meet at the station tomorrow morning?" > "$work/subs/Show.S01E02.en.srt"
cat > "$work/home/.config/Caplumina/Caplumina.conf" <<CONF
[General]
DidOnboard=true
PlayerName=mpv
SecondSubtitlePath=$work/subs/Show.S01E02.en.srt
CONF
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=60" \
    -c:v libx264 -preset ultrafast -metadata "title=Show S01E02" "$work/Show S01E02.mkv"
dbus-run-session -- "$0" --inner "$work" "$out"
