#!/bin/sh
# Takes the README's pictures of the real panel on a virtual 1440x900 screen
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
# The "player": a dim film-like frame filling the screen.
convert -size 1440x900 gradient:'#4a6488'-'#5a4638' \
    \( -size 900x900 radial-gradient:'#e0a060'-'#5a4638' -resize 1440x900! \) \
    -compose blend -define compose:args=45 -composite -blur 0x2 "$tmp/player.png"
display -geometry 1440x900+0+0 -title player "$tmp/player.png" &
sleep 1.5

# Panel crop: the panel sits at (414, 90) from the bottom-left, 612 x 125.
crop="700x200+370+650"
shot() { # name, then the scene's options
    name=$1; shift
    case " ${SHOTS:-$name} " in *" $name "*) ;; *) return 0 ;; esac
    "$bin" --preview "$@" >/dev/null 2>&1 &
    pid=$!
    sleep 2
    if [ "${HOVER:-0}" = 1 ]; then xdotool mousemove 720 750; sleep 0.6; fi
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
# Styles the files carry: italics, a sign placed at the top, an ASS fansub's cue.
shot italic --at 2 docs/pictures/samples/italic.srt
shot sign --at 2 docs/pictures/samples/sign.srt
shot ass --at 2 docs/pictures/samples/fansub.ass
INNER
