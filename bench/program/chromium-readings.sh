#!/bin/sh
# What Chromium's MPRIS player reports, against the position of the video it
# plays: a local page plays a generated clip at RATE and posts its video's
# currentTime every 10 ms (with the wall clock) to a listener on the loopback;
# meanwhile Chromium's MPRIS Position is read as fast as it answers (Rate and
# status once at the end). Prints the Rate property, the steps (playback and
# wall seconds), how far each step's first reading lies from currentTime, and
# (with a build of readings_replay) how closely the playback model follows
# currentTime from these readings at the poll's and at the helper's pace.
#
#   sudo bench/program/chromium-readings.sh [RATE [window|full [SECONDS]]]   (1.5 window 20)
#
# OUT (default bench/results/chromium-readings) keeps readings-RATE-MODE.txt
# ("wall-seconds position read-seconds") and page-RATE-MODE.txt ("wall-ms
# currentTime rate"). Runs as root: Chromium runs as a temporary user on a
# private session bus, X server and sound server, removed at the end.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
self=$root/bench/program/chromium-readings.sh

if [ "${1:-}" = "--inner" ]; then
    work=$2 rate=$3 mode=$4 seconds=$5
    . "$root/bench/program/player-user.sh"
    player_session
    /usr/bin/python3 "$work/listen.py" "$work/page.txt" "$work/port" & pids="$pids $!"
    for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
    sleep 1
    fs=""; [ "$mode" = full ] && fs=1
    chromium --disable-background-networking --disable-component-update --disable-sync \
        --no-first-run --no-default-browser-check --password-store=basic \
        --user-data-dir="$work/profile" --autoplay-policy=no-user-gesture-required \
        --window-position=0,0 --window-size=800,500 ${fs:+--start-fullscreen} \
        "file://$work/page.html#rate=$rate&port=$(cat "$work/port")" >"$work/chromium.log" 2>&1 &
    pids="$pids $!"
    /usr/bin/python3 "$work/read.py" "$seconds" "$work/readings.txt" "$work/properties.txt"
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "chromium-readings: run as root (it adds a temporary user for Chromium)" >&2
    exit 2
fi
rate=${1:-1.5} mode=${2:-window} seconds=${3:-20}
case $rate in *[!0-9.]*|"") echo "chromium-readings: RATE is a number" >&2; exit 2 ;; esac
case $mode in window|full) ;; *) echo "chromium-readings: window or full" >&2; exit 2 ;; esac
case $seconds in *[!0-9]*|"") echo "chromium-readings: SECONDS is a whole number" >&2; exit 2 ;; esac
out=${OUT:-$root/bench/results/chromium-readings}
"$root/scripts/setup-debian.sh" --players >/dev/null

. "$root/bench/program/player-user.sh"
player_user caplumina-readings capread

ffmpeg -v error -y -f lavfi -i "color=c=gray:s=640x360:r=25:d=$((seconds + 30))" -f lavfi \
    -i "sine=frequency=440:sample_rate=48000:duration=$((seconds + 30))" \
    -c:v libvpx -deadline realtime -cpu-used 8 -b:v 1M -c:a libvorbis "$work/clip.webm"
cat >"$work/page.html" <<'HTML'
<!doctype html><html><head><meta charset="utf-8"><title>Episode 2</title>
<style>html,body{margin:0;height:100%;overflow:hidden;background:#000}
video{width:100vw;height:100vh;object-fit:contain;display:block}</style></head>
<body><video id="v" src="clip.webm" autoplay></video><script>
const v = document.getElementById("v");
const rate = parseFloat((location.hash.match(/rate=([0-9.]+)/) || [0, "1"])[1]);
const port = (location.hash.match(/port=([0-9]+)/) || [0, "0"])[1];
v.defaultPlaybackRate = v.playbackRate = rate; v.play();
let lines = "";
setInterval(() => { lines += (performance.timeOrigin + performance.now()).toFixed(3) + " " +
                             v.currentTime.toFixed(6) + " " + v.playbackRate + "\n"; }, 10);
setInterval(() => { if (lines) { fetch("http://127.0.0.1:" + port + "/",
                                       {method: "POST", mode: "no-cors", body: lines}); lines = ""; } }, 500);
</script></body></html>
HTML
cat >"$work/listen.py" <<'PY'
# Appends what the page posts to a file; loopback only, any free port.
import http.server, sys
out = open(sys.argv[1], "w")
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        length = min(int(self.headers.get("Content-Length", 0)), 1 << 20)
        out.write(self.rfile.read(length).decode("ascii", "replace")); out.flush()
        self.send_response(204); self.end_headers()
    def log_message(self, *args): pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
open(sys.argv[2], "w").write(str(server.server_address[1]))
server.serve_forever()
PY
cat >"$work/read.py" <<'PY'
# Reads Chromium's MPRIS Position as fast as it answers for SECONDS, after 5 s.
import dbus, sys, time
bus = dbus.SessionBus()
name = None
for _ in range(300):
    name = next((n for n in bus.list_names() if n.startswith("org.mpris.MediaPlayer2.chromium")), None)
    if name: break
    time.sleep(0.1)
if not name: sys.exit("no MPRIS player of Chromium's appeared")
props = dbus.Interface(bus.get_object(name, "/org/mpris/MediaPlayer2"), "org.freedesktop.DBus.Properties")
player = "org.mpris.MediaPlayer2.Player"
time.sleep(5)
rows, until = [], time.time() + float(sys.argv[1])
while time.time() < until:
    a = time.time(); position = props.Get(player, "Position") / 1e6; b = time.time()
    rows.append("%.6f %.6f %.6f\n" % ((a + b) / 2, position, b - a))
    time.sleep(0.002)
open(sys.argv[2], "w").write("".join(rows))
open(sys.argv[3], "w").write("Rate %s, PlaybackStatus %s\n" % (float(props.Get(player, "Rate")),
                                                              props.Get(player, "PlaybackStatus")))
PY
chown -R "$user" "$work"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
runuser -u "$user" -- env PATH=/usr/bin:/bin dbus-run-session -- \
    sh "$self" --inner "$work" "$rate" "$mode" "$seconds"

mkdir -p "$out"
cp "$work/readings.txt" "$out/readings-$rate-$mode.txt"
cp "$work/page.txt" "$out/page-$rate-$mode.txt"
{
    echo "Chromium at ${rate}x, $mode: $(cat "$work/properties.txt")"
    /usr/bin/python3 - "$work/readings.txt" "$work/page.txt" <<'PY'
import bisect, sys
readings = [tuple(map(float, l.split()[:2])) for l in open(sys.argv[1])]
page = [(float(l.split()[0]) / 1000, float(l.split()[1])) for l in open(sys.argv[2]) if len(l.split()) >= 2]
times = [p[0] for p in page]
def truth(t):  # currentTime between two posts at most 50 ms apart
    i = bisect.bisect(times, t)
    if i <= 0 or i >= len(page): return None
    (t0, c0), (t1, c1) = page[i - 1], page[i]
    return None if t1 - t0 > 0.05 or c1 < c0 else c0 + (c1 - c0) * (t - t0) / (t1 - t0)
changes = [readings[i] for i in range(1, len(readings)) if abs(readings[i][1] - readings[i - 1][1]) > 1e-4]
def q(v, share): v = sorted(v); return v[int(share * (len(v) - 1))] if v else float("nan")
moves = [b[1] - a[1] for a, b in zip(changes, changes[1:])]
walls = [b[0] - a[0] for a, b in zip(changes, changes[1:])]
print("%d readings, %d steps: %.4f s of playback (5th-95th %.4f-%.4f) every %.4f s (%.4f-%.4f)"
      % (len(readings), len(changes), q(moves, .5), q(moves, .05), q(moves, .95), q(walls, .5), q(walls, .05), q(walls, .95)))
at_step = [c[1] - truth(c[0]) for c in changes if truth(c[0]) is not None]
every = [r[1] - truth(r[0]) for r in readings if truth(r[0]) is not None]
print("position minus currentTime at each step's first reading: %+.1f / %+.1f / %+.1f ms (5th / 50th / 95th)"
      % (q(at_step, .05) * 1e3, q(at_step, .5) * 1e3, q(at_step, .95) * 1e3))
print("at every reading: %+.1f / %+.1f / %+.1f ms" % (q(every, .05) * 1e3, q(every, .5) * 1e3, q(every, .95) * 1e3))
PY
    replay=$root/build/release/bench/sync/readings_replay
    if [ -x "$replay" ]; then
        "$replay" "$work/readings.txt" "$work/page.txt" "$rate" 0.25 1
    fi
    echo "$(nproc) cores; load average before $load_before, after $(cut -d' ' -f1-3 /proc/loadavg)"
} | tee "$out/table-$rate-$mode.md"
