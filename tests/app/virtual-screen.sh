# Sourced by the app tests that run the program on a virtual X screen: a work
# folder with the program's own runtime and config folders (onboarding done),
# every process added to `pids` ended at exit, fail(), and Xvfb on a free
# display, exported as DISPLAY.
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- program log:"; cat "$work/program.log"; exit 1; }

mkdir -m 700 "$work/run"
mkdir -p "$work/config/Caplumina"
conf=$work/config/Caplumina/Caplumina.conf
printf '[General]\nDidOnboard=true\n' > "$conf"
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 3>&-
export DISPLAY=:$(cat "$work/display")
export XDG_RUNTIME_DIR=$work/run XDG_CONFIG_HOME=$work/config HOME=$work
unset WAYLAND_DISPLAY QT_QPA_PLATFORM
