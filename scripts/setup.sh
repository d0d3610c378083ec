#!/bin/sh
# Installs the Debian packages the tool needs, only those that are missing.
set -e
PKGS="cmake ninja-build g++ qt6-base-dev qt6-serialport-dev libqt6sql6-sqlite xvfb xauth openbox fonts-wqy-microhei imagemagick qt6-translations-l10n clang-format"
MISSING=""
for p in $PKGS; do
    if ! dpkg -s "$p" >/dev/null 2>&1; then
        MISSING="$MISSING $p"
    fi
done
if [ -n "$MISSING" ]; then
    echo "Installing:$MISSING"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update -q
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $MISSING
fi
