#!/bin/sh
# The strip's window under XWayland on GNOME's and KDE's compositors, run
# headless: mpv plays (no picture, no sound) while Caplumina shows a cue over
# it, and the strip's X window, which is its XWayland surface, is measured
# against its frame. These compositors give the pointer to the whole surface
# whatever its X input shape, so the window must be no larger than where the
# strip takes input (the cue and the status line's text).
#
#   bench/program/wayland-strip.sh [mutter|kwin ...]    (default: both)
#
# Runs as root: everything runs as a temporary user on a private session bus.
# Needs a build (APP, default build/release/app/caplumina, else build/debug);
# installs what it runs with scripts/setup-debian.sh --players.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
self=$root/bench/program/wayland-strip.sh

if [ "${1:-}" = "--inner" ]; then # inside the compositor's session
    out=$2
    mkdir -p "$HOME/.config/Caplumina"
    printf '[General]\nDidOnboard=true\nPlayerName=mpv\n' >"$HOME/.config/Caplumina/Caplumina.conf"
    mpv --no-config --script=/usr/lib/mpv-mpris/mpris.so --vo=null --ao=null --loop \
        "$work/clip.webm" >/dev/null 2>&1 & mp=$!
    sleep 1
    "$APP" "$work/cue.srt" >"$out.log" 2>&1 & ap=$!
    sleep 6
    for w in $(xwininfo -root -tree | grep -i caplumina | awk '{print $1}'); do
        xwininfo -id "$w" | grep -q IsViewable || continue
        xwininfo -id "$w" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
            /Width/ {w=$2} /Height/ {h=$2} END {printf "window %dx%d at %d,%d\n", w, h, x, y}'
    done >"$out"
    kill "$ap" "$mp" 2>/dev/null || true
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "wayland-strip: run as root (it adds a temporary user)" >&2
    exit 2
fi
APP=${APP:-$root/build/release/app/caplumina}
[ -x "$APP" ] || APP=$root/build/debug/app/caplumina
[ -x "$APP" ] || { echo "wayland-strip: build Caplumina first" >&2; exit 2; }
export APP
"$root/scripts/setup-debian.sh" --players >/dev/null
. "$root/bench/program/player-user.sh"
player_user caplumina-wayland capwl
mkdir -p "$work/run" && chmod 700 "$work/run"
ffmpeg -v error -y -f lavfi -i "testsrc=size=320x240:rate=25" -t 20 -c:v libvpx "$work/clip.webm"
printf '1\n00:00:00,000 --> 01:00:00,000\nA cue over the player\n\n' >"$work/cue.srt"
# A compositor binary with file capabilities cannot start where new privileges
# are refused (a container's no_new_privs): a copy without them can.
for c in kwin_wayland mutter; do
    cp "$(command -v "$c")" "$work/$c"
done
chown -R "$user" "$work"

for compositor in ${*:-mutter kwin}; do
    result=$work/result-$compositor
    # The session's one command (kwin takes a single one).
    printf '#!/bin/sh\nexec sh "%s" --inner "%s"\n' "$self" "$result" >"$work/inner-$compositor"
    chmod 755 "$work/inner-$compositor"
    case $compositor in
    mutter) set -- "$work/mutter" --wayland --headless --virtual-monitor 1280x720 \
                --wayland-display caplumina-wl -- "$work/inner-$compositor" ;;
    kwin) set -- "$work/kwin_wayland" --virtual --xwayland --socket caplumina-wl \
              --width 1280 --height 720 --exit-with-session "$work/inner-$compositor" ;;
    *) echo "wayland-strip: unknown compositor $compositor" >&2; exit 2 ;;
    esac
    runuser -u "$user" -- env -i HOME="$work/home" XDG_RUNTIME_DIR="$work/run" PATH=/usr/bin:/bin \
        APP="$APP" work="$work" dbus-run-session -- "$@" >/dev/null 2>&1 || true
    echo "$compositor: $(cat "$result" 2>/dev/null || echo 'no window measured')"
    grep -h "Full screen of\|Wayland session" "$result.log" 2>/dev/null | sed 's/^/  /'
done
