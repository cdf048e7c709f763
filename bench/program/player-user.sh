# Sourced by the benchmarks that run players as root. As root: a temporary user for
# the players (VLC refuses to run as root) and a work folder it may read,
# both removed on exit with every process the user started, by id.
#   player_user PREFIX [NAME]   sets $work (mktemp -d /tmp/PREFIX.XXXXXX) and $user (NAME and the pid)
player_user() {
    work=$(mktemp -d "/tmp/$1.XXXXXX")
    user="${2:-cap}$$"
    useradd --no-create-home --home-dir "$work/home" --shell /bin/sh "$user"
    trap finish_player_user EXIT INT TERM
    chmod 755 "$work"
    mkdir -p "$work/home"
}

finish_player_user() {
    for p in $(pgrep -u "$user" 2>/dev/null || true); do kill "$p" 2>/dev/null || true; done
    sleep 1
    for p in $(pgrep -u "$user" 2>/dev/null || true); do kill -9 "$p" 2>/dev/null || true; done
    userdel "$user" 2>/dev/null || true
    rm -rf "$work"
}

# Run as the player user (the scripts' --inner part): a runtime folder, a
# virtual screen with a window manager and a sound server, all ended on exit
# with whatever the caller adds to $pids.
player_session() {
    export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    pids=""
    trap 'for p in $pids; do kill "$p" 2>/dev/null || true; done' EXIT
    Xvfb -displayfd 3 -screen 0 1440x900x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
    pids="$pids $!"
    for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$work/display")"
    openbox >/dev/null 2>&1 & pids="$pids $!"
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --load="module-null-sink sink_name=null" \
        --load="module-native-protocol-unix" --load="module-always-sink" >/dev/null 2>&1 &
    pids="$pids $!"
}
