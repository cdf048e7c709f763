#!/bin/sh
# Takes the documentation's pictures of the real panel on a virtual 1440x900 screen
# (Xvfb) with a window manager (openbox) and a compositor (xcompmgr, for the
# translucency), over a full-screen picture standing in for the video player.
# Also prints what the window manager says about the panel (above, sticky,
# focus). Usage: [SHOTS="name ..."] scripts/screenshots.sh [BUILD_DIR] [OUT_DIR]
# (SHOTS: take only the pictures named).
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/debug}
out=${2:-docs/pictures}
bin="$build/app/caplumina"
[ -x "$bin" ] || { echo "screenshots: build $bin first" >&2; exit 1; }
mkdir -p "$out"
exec xvfb-run -a -s "-screen 0 1440x900x24" sh -s "$bin" "$out" <<'INNER'
set -eu
bin=$1
out=$2
tmp=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$tmp"' EXIT
openbox >/dev/null 2>&1 &
sleep 1
xcompmgr >/dev/null 2>&1 &
compositor=$!
# The "player": a dim film-like frame filling the screen.
convert -size 1440x900 gradient:'#4a6488'-'#5a4638' \
    \( -size 900x900 radial-gradient:'#e0a060'-'#5a4638' -resize 1440x900! \) \
    -compose blend -define compose:args=45 -composite -blur 0x2 "$tmp/player.png"
display -geometry 1440x900+0+0 -title player "$tmp/player.png" &
sleep 1.5

# Panel crop: the panel sits at (414, 90) from the bottom-left, 612 x 125;
# CROP widens it upward for a strip grown by a tall cue.
shot() { # name, then the scene's options
    crop=${CROP:-700x200+370+650}
    name=$1; shift
    case " ${SHOTS:-$name} " in *" $name "*) ;; *) return 0 ;; esac
    "$bin" --preview "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 2
    # The start hint holds the status line for its 3 s; the hover hint follows.
    if [ "${HOVER:-0}" = 1 ]; then sleep 1.5; xdotool mousemove 720 750; sleep 0.6; fi
    import -window root "$tmp/full.png"
    convert "$tmp/full.png" -crop "$crop" +repage "$out/$name.png"
    if [ "${REPORT:-0}" = 1 ]; then
        id=$(xdotool search --onlyvisible --name '^Caplumina$' | head -n 1)
        echo "--- panel window $id"
        xwininfo -id "$id" | grep -E 'Absolute|Width|Height|Map State|Override Redirect'
        echo "--- focused window after the panel appeared: $(xdotool getwindowfocus getwindowname)"
        xdotool set_desktop 1; sleep 0.5
        echo "--- on desktop $(xdotool get_desktop): $(xwininfo -id "$id" | grep 'Map State')"
        xdotool set_desktop 0; sleep 0.3
        # A drag from the middle moves the panel; the frame is saved.
        xdotool mousemove 600 760 mousedown 1 mousemove 650 740 mousemove 700 720 mouseup 1; sleep 0.5
        echo "--- after a drag of (+100, -40): $(xwininfo -id "$id" | grep -E 'Absolute upper-left' | tr -s ' ' | tr '\n' ' ')"
        xdotool mousemove 700 720 mousedown 1 mousemove 650 740 mousemove 600 760 mouseup 1; sleep 0.5
    fi
    if [ "${CLICK:-0}" = 1 ]; then
        xdotool mousemove 720 750 click 1; sleep 0.6
        echo "--- after one click, focused window: $(xdotool getwindowfocus getwindowname 2>/dev/null || true)"
        import -window root "$tmp/full.png"
        convert "$tmp/full.png" -crop "$crop" +repage "$out/$name-key.png"
    fi
    xdotool mousemove 10 10
    kill "$pid"; wait "$pid" 2>/dev/null || true
}
REPORT=1 shot wordmark --phase 0.12
shot two-lines --text "$(printf 'Where were you last night?\n昨晚你去哪儿了？')"
shot band --bg 1 --text "$(printf 'Where were you last night?\n昨晚你去哪儿了？')"
HOVER=1 CLICK=1 shot hover --text "I was at the harbour, waiting."
# Tall cues grow the strip upward from its bottom edge.
CROP=700x260+370+590 shot three-lines --text "$(printf 'Where were you last night?\nI was at the harbour,\nwaiting for the last boat.')"
CROP=700x420+370+430 shot long-line-42 --font 42 \
    --text "I waited at the harbour until the very last boat came in, and you were not on it either"
# Right-to-left lines: the question and exclamation marks end them on the left.
shot hebrew --text "$(printf '\327\220\327\231\327\244\327\224 \327\224\327\231\327\231\327\252 \327\220\327\252\327\236\327\225\327\234 \327\221\327\234\327\231\327\234\327\224?\n\327\251\327\234\327\225\327\235!!!')"
shot arabic --text "$(printf '\330\243\331\212\331\206 \331\203\331\206\330\252 \330\247\331\204\331\204\331\212\331\204\330\251 \330\247\331\204\331\205\330\247\330\266\331\212\330\251\330\237\n\331\205\330\261\330\255\330\250\330\247!!!')"
# The running program (not a preview) following mpv by name, with mpv not
# started: the start hint names it, then the status line says it is not playing.
mkdir -p "$tmp/config/Caplumina" "$tmp/run"
chmod 700 "$tmp/run"
printf '[General]\nDidOnboard=true\nPlayerName=mpv\n' > "$tmp/config/Caplumina/Caplumina.conf"
# A session bus of its own, ended with the program (dbus-run-session would
# leave the program running when it is killed).
eval "$(dbus-launch --sh-syntax)"
XDG_CONFIG_HOME=$tmp/config XDG_RUNTIME_DIR=$tmp/run "$bin" >/dev/null 2>&1 &
pid=$!
sleep 1.5
import -window root "$tmp/full.png"
convert "$tmp/full.png" -crop "$crop" +repage "$out/status-mpv-start.png"
sleep 4
import -window root "$tmp/full.png"
convert "$tmp/full.png" -crop "$crop" +repage "$out/status-mpv.png"
kill "$pid"; wait "$pid" 2>/dev/null || true
kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
# Styles the files carry: italics, a sign placed at the top, an ASS fansub's cue.
shot italic --at 2 docs/pictures/samples/italic.srt
shot sign --at 2 docs/pictures/samples/sign.srt
shot ass --at 2 docs/pictures/samples/fansub.ass
# Without a compositing manager the window is cut to what it draws.
kill "$compositor" 2>/dev/null || true
sleep 1.5
shot no-compositor --text "$(printf 'Where were you last night?\n昨晚你去哪儿了？')"
shot no-compositor-band --bg 1 --text "$(printf 'Where were you last night?\n昨晚你去哪儿了？')"
INNER
