#!/bin/sh
# The pictures of the running program following a playing mpv, on a virtual
# 1440x900 screen (Xvfb, openbox, xcompmgr) and a private session bus:
#   mpv.png           one subtitle, picked by itself for the episode mpv plays
#   second-track.png  a Chinese first track and its English second track above it
#
#   scripts/screenshot-mpv.sh [OUT_DIR]      (default docs/pictures)
#
# APP is the program (default build/release/app/caplumina). Needs mpv with
# mpv-mpris and ffmpeg (scripts/setup-debian.sh --test).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
app=${APP:-$root/build/release/app/caplumina}

if [ "${1:-}" = "--inner" ]; then
    work=$2; out=$3
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp >/dev/null 2>&1 & xvfb=$!
    pids=""
    trap 'kill $pids $xvfb 2>/dev/null || true' EXIT
    sleep 1
    DISPLAY=:$(cat "$work/display"); export DISPLAY
    openbox >/dev/null 2>&1 & pids="$pids $!"
    xcompmgr >/dev/null 2>&1 & pids="$pids $!"
    mpv --no-config --script=/usr/lib/mpv-mpris/mpris.so --ao=null --quiet \
        --geometry=1280x720+80+40 --loop-file=inf "$work/Show S01E02.mkv" >/dev/null 2>&1 &
    pids="$pids $!"
    sleep 2
    # The settings' home and the picture to take: one run of the program each.
    for run in one:mpv.png two:second-track.png; do
        home=$work/${run%%:*}
        file=$(cat "$home/file")
        HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home/run \
            "$app" ${file:+"$file"} >"$home/caplumina.log" 2>&1 & cap=$!
        sleep 9
        import -window root "$out/${run#*:}"
        kill "$cap" 2>/dev/null || true
        wait "$cap" 2>/dev/null || true
    done
    exit 0
fi

out=${1:-$root/docs/pictures}
[ -x "$app" ] || { echo "screenshot-mpv: build $app first" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cues() { # a cue every 3 s, the same line each time
    awk -v line="$1" 'BEGIN { for (i = 0; i < 40; i++) { s = i * 3 + 0.5; e = s + 2.6;
        printf "%d\n%02d:%02d:%02d,%03d --> %02d:%02d:%02d,%03d\n%s\n\n", i + 1,
            s / 3600, (s % 3600) / 60, s % 60, (s - int(s)) * 1000,
            e / 3600, (e % 3600) / 60, e % 60, (e - int(e)) * 1000, line } }'
}
settings() { # home, then more lines of the [General] section
    home=$1; shift
    mkdir -p "$home/.config/Caplumina" "$home/run"
    chmod 700 "$home/run"
    { printf '[General]\nDidOnboard=true\nPlayerName=mpv\n'; printf '%s\n' "$@"; } \
        > "$home/.config/Caplumina/Caplumina.conf"
}
# One track, found by the episode's number in the subtitle folder.
mkdir -p "$work/episodes"
cues "Shall we meet at the station tomorrow?" > "$work/episodes/Show.S01E01.srt"
cues "Shall we meet at the station tomorrow?" > "$work/episodes/Show.S01E02.srt"
settings "$work/one" "SubtitleFolder=$work/episodes"
: > "$work/one/file"
# Two tracks: the Chinese file given, the English one as the second.
mkdir -p "$work/subs"
cues "我们明天早上在车站见面，好吗？" > "$work/subs/Show.S01E02.zh.srt"
cues "Shall we meet at the station tomorrow morning?" > "$work/subs/Show.S01E02.en.srt"
settings "$work/two" "SecondSubtitlePath=$work/subs/Show.S01E02.en.srt"
printf '%s' "$work/subs/Show.S01E02.zh.srt" > "$work/two/file"
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=60" \
    -c:v libx264 -preset ultrafast -metadata "title=Show S01E02" "$work/Show S01E02.mkv"
APP=$app dbus-run-session -- "$0" --inner "$work" "$out"
