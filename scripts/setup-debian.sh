#!/bin/sh
# Installs the Debian packages Caplumina needs to build, test and run.
# Idempotent: only missing packages are installed. Needs root or sudo.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev \
qt6-base-dev qt6-base-dev-tools libgl-dev libicu-dev nlohmann-json3-dev \
libgtest-dev libgmock-dev libbenchmark-dev \
xvfb xauth x11-utils openbox dbus dbus-x11 fonts-noto-cjk fonts-dejavu-core perl python3 \
fonts-urw-base35 fonts-dejavu-extra imagemagick xdotool xcompmgr \
libxcb1-dev libxcb-randr0-dev mpv mpv-mpris ffmpeg \
libpulse-dev libwebrtc-audio-processing-dev pulseaudio espeak-ng sox"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

if [ -z "$missing" ]; then
    echo "setup: all packages present"
    exit 0
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
echo "setup: installing$missing"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
