#!/bin/sh
# How closely Caplumina follows real players: mpv, VLC, Chromium and Firefox
# (Debian's packages) play a generated video whose frames carry their own
# number as twelve coloured stripes, with a subtitle file whose cue every
# 0.05 s reads its own start time ("12.35"). The screen (Xvfb 1440x900,
# openbox) is recorded at 20 frames a second while the player plays, pauses,
# plays, seeks to 70 s and plays on; each recorded frame gives the
# picture's time (the stripes) and the shown cue's time (OCR of the panel,
# tesseract). Per player, mode (window, full screen) and rate it prints the
# median and 95th percentile of |shown - picture| while playing, the largest
# backward step of the shown cue while playing, how long a pause and a seek
# took to be followed (the cue stopped; the cue within 0.1 s of the picture),
# the error while paused (the player's own report), and the signed
# median error in the 10 s after the seek.
#
#   bench/program/follow-players.sh [PLAYER...]
#       (default: mpv vlc chromium firefox; also totem and haruna, GNOME's and
#       KDE's players, whose rate and full screen are set over MPRIS)
#
# MODES="window full", RATES="1 1.5" and LOADS="idle busy" choose the runs (busy:
# one spinning process per core beside the players for the whole run; the
# machine may be shared, so every run says the load average at its end);
# OUT (default
# bench/results/follow-players) keeps the table and one screenshot per run.
# MPV_OPTS (default "--vo=gpu --gpu-sw") are mpv's video output options: on a
# desktop mpv draws through its gpu output; Xvfb has only a software OpenGL,
# which mpv refuses unless told otherwise, and it would fall back to its
# legacy sdl output (MPV_OPTS=" " measures that one).
# Runs as root: everything runs as a temporary user (VLC refuses root), on a
# private session bus, X server and sound server (PulseAudio with a null
# sink); the user and its files are removed at the end. Needs a release build
# (cmake --preset release && cmake --build --preset release); installs what
# it runs with scripts/setup-debian.sh --players. The table ends with the
# machine's cores and its load average before and after the runs.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
self=$root/bench/program/follow-players.sh

if [ "${1:-}" = "--inner" ]; then
    work=$2; shift 2
    . "$root/bench/program/player-user.sh"
    player_session
    sleep 1
    mpris() { # METHOD [ARGS...] to the player followed now
        dbus-send --session --print-reply --type=method_call --dest="$bus" /org/mpris/MediaPlayer2 \
            "org.mpris.MediaPlayer2.Player.$@" >/dev/null 2>&1 || true
    }
    set_property() { # INTERFACE NAME TYPE:VALUE on the player followed now
        dbus-send --session --print-reply --dest="$bus" /org/mpris/MediaPlayer2 \
            org.freedesktop.DBus.Properties.Set string:"$1" string:"$2" variant:"$3" \
            >/dev/null 2>&1 || true
    }
    seek_to() { # SECONDS: SetPosition on the current track (every player supports it)
        track=$(dbus-send --session --print-reply --dest="$bus" /org/mpris/MediaPlayer2 \
            org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player \
            string:Metadata 2>/dev/null | grep -A1 '"mpris:trackid"' |
            grep -o 'object path "[^"]*"' | cut -d'"' -f2 | head -1)
        mpris SetPosition objpath:"${track:-/}" int64:"$(($1 * 1000000))"
    }
    run=0
    for load in ${LOADS:-idle busy}; do
    for rate in ${RATES:-1 1.5}; do
      for mode in ${MODES:-window full}; do
        for player in "$@"; do
            run=$((run + 1))
            tag="$player-$mode-$rate-$load"
            out="$work/runs/$tag"; mkdir -p "$out"
            fs=""; [ "$mode" = full ] && fs=1
            case $player in
            mpv) set -- mpv --no-config --script=/usr/lib/mpv-mpris/mpris.so --ao=pulse --speed="$rate" ${MPV_OPTS:-} \
                    ${fs:+--fs} ${fs:---geometry=800x450+0+0} "$work/clip.webm" ;;
            vlc) set -- vlc -I dummy --control dbus --no-video-title-show --no-qt-privacy-ask \
                    --no-metadata-network-access --video-x=0 --video-y=0 --rate="$rate" \
                    ${fs:+--fullscreen} "$work/clip.webm" ;;
            chromium) set -- chromium --disable-background-networking --disable-component-update \
                    --disable-sync --no-first-run --no-default-browser-check --password-store=basic \
                    --user-data-dir="$work/chromium-$run" --autoplay-policy=no-user-gesture-required \
                    --window-position=0,0 --window-size=800,500 ${fs:+--start-fullscreen} \
                    "file://$work/page.html#rate=$rate" ;;
            totem) set -- totem "$work/clip.webm" ;;   # rate and full screen over MPRIS, below
            haruna) set -- haruna "$work/clip.webm" ;; # likewise
            firefox) mkdir -p "$work/firefox-$run" && cp "$work/user.js" "$work/firefox-$run/"
                    set -- firefox-esr --no-remote --profile "$work/firefox-$run" -width 800 -height 500 \
                    ${fs:+--kiosk} "file://$work/page.html#rate=$rate" ;;
            esac
            "$@" >"$out/player.log" 2>&1 & ppid=$!
            pids="$pids $ppid"
            bus=""
            for _ in $(seq 150); do
                bus=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
                      org.freedesktop.DBus.ListNames 2>/dev/null |
                      grep -o "org.mpris.MediaPlayer2.$player[^\"]*" | head -1 || true)
                [ -n "$bus" ] && break
                sleep 0.2
            done
            if [ -z "$bus" ]; then
                echo "$tag: no MPRIS player appeared" >&2
                kill "$ppid" 2>/dev/null || true; wait "$ppid" 2>/dev/null || true
                continue
            fi
            mpris Play
            case $player in
            totem | haruna) # no command-line options for these: MPRIS's own properties
                [ "$rate" = 1 ] || set_property org.mpris.MediaPlayer2.Player Rate double:"$rate"
                if [ -n "$fs" ]; then set_property org.mpris.MediaPlayer2 Fullscreen boolean:true; fi ;;
            esac
            mkdir -p "$HOME/.config/Caplumina"
            rm -f "$HOME/.config/Caplumina/Caplumina.conf"
            printf '[General]\nDidOnboard=true\nPlayerName=%s\nBGMode=1\nFontSize=40\nPanelAlpha=1\n' \
                "$player" >"$HOME/.config/Caplumina/Caplumina.conf"
            "$APP" "$work/cues.srt" >"$out/caplumina.log" 2>&1 & cpid=$!
            pids="$pids $cpid"
            busy=""
            if [ "$load" = busy ]; then # one spinning process per core, beside the players
                for _ in $(seq "$(nproc)"); do
                    sh -c 'while :; do :; done' & busy="$busy $!"; pids="$pids $!"
                done
            fi
            sleep 5
            ffmpeg -v error -y -f x11grab -framerate 20 -video_size 1440x900 -i "$DISPLAY" -t 31 \
                -c:v ffv1 -threads 2 "$out/screen.mkv" & rec=$!
            sleep 11; mpris Pause
            sleep 3; mpris Play
            sleep 3; seek_to 70
            sleep 6; import -window root "$out/shot.png" 2>/dev/null || true
            wait "$rec" || true
            cut -d' ' -f1 /proc/loadavg >"$out/load"
            # shellcheck disable=SC2086
            [ -n "$busy" ] && kill $busy 2>/dev/null || true
            kill "$cpid" "$ppid" 2>/dev/null || true
            wait "$cpid" "$ppid" 2>/dev/null || true
            sleep 1
        done
        set -- $PLAYERS # the loop above built each player's command line in "$@"
      done
    done
    done
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "follow-players: run as root (it adds a temporary user for the players)" >&2
    exit 2
fi
export APP="${APP:-$root/build/release/app/caplumina}"
[ -x "$APP" ] || { echo "follow-players: no $APP; build the release preset first" >&2; exit 2; }
out=${OUT:-$root/bench/results/follow-players}
PLAYERS="${*:-mpv vlc chromium firefox}"
export PLAYERS

# The players, the recorder and the OCR (only what is missing is installed).
"$root/scripts/setup-debian.sh" --players >/dev/null

. "$root/bench/program/player-user.sh"
player_user caplumina-follow capfollow

# The picture: 25 frames a second; the top half carries the frame number in
# twelve stripes (green 1, blue 0, most significant first), the bottom half
# is dark; a quiet tone keeps the players' audio clocks running.
ffmpeg -v error -y -f lavfi -i "color=c=black:s=12x2:r=25:d=150" -f lavfi \
    -i "sine=frequency=440:sample_rate=48000:duration=150" -filter_complex \
    "[0:v]format=rgb24,geq=r='0':g='if(lt(Y,1),255*mod(floor(N/pow(2,11-X)),2),24)':b='if(lt(Y,1),255*(1-mod(floor(N/pow(2,11-X)),2)),24)',scale=640:360:flags=neighbor,setsar=1,format=yuv420p[v];[1:a]volume=0.2[a]" \
    -map "[v]" -map "[a]" -c:v libvpx -deadline realtime -cpu-used 8 -b:v 2M -g 25 \
    -c:a libvorbis -metadata title="Episode 2" "$work/clip.webm"
# A cue every 0.05 s that reads its own start.
awk 'function t(ms) { return sprintf("%02d:%02d:%02d,%03d", int(ms / 3600000),
        int(ms / 60000) % 60, int(ms / 1000) % 60, ms % 1000) }
    BEGIN { for (i = 0; i < 3000; i++)
        printf "%d\n%s --> %s\n%.2f\n\n", i + 1, t(i * 50), t(i * 50 + 50), i * 0.05 }' \
    >"$work/cues.srt"
cat >"$work/page.html" <<'HTML'
<!doctype html><html><head><meta charset="utf-8"><title>Episode 2</title>
<style>html,body{margin:0;height:100%;overflow:hidden;background:#000}
video{width:100vw;height:100vh;object-fit:contain;display:block}</style></head>
<body><video id="v" src="clip.webm" autoplay></video><script>
const v = document.getElementById("v"), m = location.hash.match(/rate=([0-9.]+)/);
v.defaultPlaybackRate = v.playbackRate = m ? parseFloat(m[1]) : 1; v.play();
</script></body></html>
HTML
cat >"$work/user.js" <<'PREFS'
user_pref("media.autoplay.default", 0);
user_pref("media.autoplay.blocking_policy", 0);
user_pref("app.update.enabled", false);
user_pref("app.update.auto", false);
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("browser.safebrowsing.update.enabled", false);
PREFS
chown -R "$user" "$work"

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# shellcheck disable=SC2086
runuser -u "$user" -- env PATH=/usr/bin:/bin APP="$APP" PLAYERS="$PLAYERS" \
    MODES="${MODES:-window full}" RATES="${RATES:-1 1.5}" LOADS="${LOADS:-idle busy}" MPV_OPTS="${MPV_OPTS:---vo=gpu --gpu-sw}" \
    dbus-run-session -- sh "$self" --inner "$work" $PLAYERS

mkdir -p "$out"
{
    /usr/bin/python3 "$root/bench/program/follow_players_analyse.py" "$work/runs"
    echo
    echo "$(nproc) cores; load average before the runs $load_before, after $(cut -d' ' -f1-3 /proc/loadavg)"
} | tee "$out/table.md"
for d in "$work"/runs/*; do
    [ -f "$d/shot.png" ] && cp "$d/shot.png" "$out/$(basename "$d").png"
    # KEEP_RECORDINGS=1 keeps the screen recordings (about 100 MB a run) to analyse again.
    [ "${KEEP_RECORDINGS:-0}" = 1 ] && mkdir -p "$out/runs" && cp -r "$d" "$out/runs/"
done
