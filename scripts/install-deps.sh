#!/usr/bin/env bash
# Installs every Debian package Pinora needs to build, run and test.
# Safe to run again: it only asks apt for what is missing.
set -euo pipefail

packages=(
  # compiler and build
  g++ cmake ninja-build ccache pkg-config lld
  # Qt 6 and coroutines
  qt6-base-dev qt6-declarative-dev qt6-svg-dev qt6-networkauth-dev libqt6svg6
  qml6-module-qtquick-controls qml6-module-qtquick-layouts qml6-module-qtquick-window
  qml6-module-qtquick-templates qml6-module-qtquick-shapes qml6-module-qtquick-dialogs
  qml6-module-qtqml-workerscript qcoro-qt6-dev
  # what the file dialogs load when they open: the Qt Quick dialog's folder model, and the
  # platform theme that hands them to the desktop's own file chooser (the XDG portal)
  qml6-module-qt-labs-folderlistmodel qt6-xdgdesktopportal-platformtheme
  # store, text, OCR
  libsqlite3-dev sqlite3 libicu-dev libtesseract-dev tesseract-ocr-eng
  # X11
  libxcb1-dev libxcb-xtest0-dev libxcb-keysyms1-dev libxkbcommon-dev libxkbcommon-x11-dev libxcb-xkb-dev libx11-dev
  # secrets
  qtkeychain-qt6-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth dbus dbus-x11 xclip xdotool x11-xkb-utils openbox
  # the source checks and the soak summary
  python3
  # a keychain (Secret Service) for the sign-in scenarios
  gnome-keyring
  # a window manager and the programs auto-paste is proven against: a GTK field, xterm and
  # a VTE terminal
  openbox x11-utils zenity xterm lxterminal
)

# `install-deps.sh --only PACKAGE...` installs just those (the fuzz build's extras).
if [ "${1:-}" = "--only" ]; then
  shift
  packages=("$@")
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
