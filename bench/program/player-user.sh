# Sourced by the benchmarks that run players as root: a temporary user for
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
