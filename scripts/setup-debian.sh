#!/bin/sh
# Installs the Debian packages Caplumina needs. Idempotent: only missing
# packages are installed. Needs root or sudo.
#   scripts/setup-debian.sh            what building and running need
#   scripts/setup-debian.sh --test     and the test and benchmark tools
#   scripts/setup-debian.sh --package  and the tools that make the .deb
#   scripts/setup-debian.sh --players  and the players and tools of
#                                      bench/program/follow-players.sh
set -eu

# Building and running: the compiler and build tools, Qt (with its platform
# plugins), ICU, JSON, xcb, PulseAudio and WebRTC's voice detector; a virtual screen for machines without a display;
# the session bus and libdbus for asking the players; perl runs the now-playing helper's start script; fonts for
# Latin and CJK subtitles; scdoc writes the manual page.
PACKAGES="build-essential cmake ninja-build pkg-config \
qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libicu-dev nlohmann-json3-dev \
libdbus-1-dev libxcb1-dev libxcb-randr0-dev libxcb-shape0-dev libpulse-dev libwebrtc-audio-processing-dev \
xvfb xauth dbus dbus-x11 perl fonts-noto-cjk fonts-dejavu-core scdoc"

# Tests and benchmarks: sanitizers (clang), GoogleTest and Benchmark, a window
# manager, compositor and X tools for the screen tests, a tray that comes
# late, players and media for the sync tests, the desktop-entry and AppStream
# validators, picture tools, fonts for right-to-left and emoji pixel tests, libc++ and
# GoogleTest's sources for the build with the standard library macOS ships,
# locales for the number tests, uchardet for the decoding comparison, and a
# sound server with speech and sound tools for the sync-to-audio tests; man
# to check the manual page.
TEST_PACKAGES="clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev \
x11-utils openbox xcompmgr xdotool trayer imagemagick python3 \
fonts-urw-base35 fonts-dejavu-extra fonts-noto-core fonts-noto-color-emoji mpv mpv-mpris ffmpeg \
desktop-file-utils appstream libc++-dev libc++abi-dev googletest locales libuchardet-dev \
pulseaudio espeak-ng sox man-db"

# The Debian package: dpkg-shlibdeps finds the runtime libraries.
PACKAGE_PACKAGES="dpkg-dev file"

# Following real players (bench/program/follow-players.sh): the players, the
# screen recorder and the OCR that reads the shown cue, with what the test
# tools above already bring for it; D-Bus for Python reads Chromium's reports
# (bench/program/chromium-readings.sh); GNOME's and KDE's compositors, run
# headless, for the strip in Wayland sessions.
PLAYER_PACKAGES="xvfb openbox dbus imagemagick ffmpeg mpv mpv-mpris vlc chromium firefox-esr \
totem totem-plugins haruna pulseaudio tesseract-ocr python3-numpy python3-dbus mutter kwin-wayland"

TEST_LOCALE=""
for option in "$@"; do
    case "$option" in
    --test) PACKAGES="$PACKAGES $TEST_PACKAGES"; TEST_LOCALE=de_DE.UTF-8 ;;
    --package) PACKAGES="$PACKAGES $PACKAGE_PACKAGES" ;;
    --players) PACKAGES="$PACKAGES $PLAYER_PACKAGES" ;;
    *) echo "setup: unknown option $option (--test, --package, --players)"; exit 2 ;;
    esac
done

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

# The number tests write and read in a locale whose decimal point is a comma;
# the locales package brings its definition, not the compiled locale.
ensure_test_locale() {
    [ -n "${TEST_LOCALE:-}" ] || return 0
    if locale -a 2>/dev/null | grep -qix "$(echo "$TEST_LOCALE" | sed 's/UTF-8/utf8/')"; then
        return 0
    fi
    echo "setup: generating the $TEST_LOCALE locale for the tests"
    $SUDO sed -i "s/^# *\($TEST_LOCALE UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$TEST_LOCALE UTF-8" /etc/locale.gen ||
        echo "$TEST_LOCALE UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
}

if [ -z "$missing" ]; then
    echo "setup: all packages present"
    ensure_test_locale
    exit 0
fi

echo "setup: installing$missing"
# Another install may hold the package manager's locks (an update running at
# boot, a second terminal): wait up to 15 minutes rather than fail. apt-get
# install waits by itself; apt-get update ignores that option and is retried.
apt_get() { $SUDO env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@"; }
waited=0
until out=$(apt_get update -qq 2>&1); do
    case "$out" in
    *"Could not get lock"*) [ "$waited" -lt 900 ] || { echo "$out" >&2; exit 1; } ;;
    *) echo "$out" >&2; exit 1 ;;
    esac
    [ "$waited" -gt 0 ] || echo "setup: another package manager is running; waiting for it"
    sleep 5
    waited=$((waited + 5))
done
[ -z "$out" ] || echo "$out"
# shellcheck disable=SC2086
apt_get install -y -qq --no-install-recommends $missing
ensure_test_locale
