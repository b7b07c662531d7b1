#!/usr/bin/env bash
# Installs the Debian packages needed to build, run and test velko-VOCABULARY.
# Does nothing when they are all there; uses sudo only when not run as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  # A second build of the same sources (another checkout, the next test run)
  # takes its objects from the cache instead of compiling them again.
  ccache
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libsqlite3-dev
  # The statistics charts; Debian 12's qt6-charts-dev needs the OpenGL module's
  # CMake files without depending on the package that has them.
  qt6-charts-dev libqt6opengl6-dev
  fonts-dejavu-core
  # The plain SQLite shell, as another tool writing to the program's files.
  sqlite3
  xvfb xauth x11-utils imagemagick
  # The screenshots for the README are taken by keyboard (xdotool); the
  # side-by-side benchmark's timer is an X client over the DAMAGE extension.
  xdotool libx11-dev libxdamage-dev
  desktop-file-utils appstream groff-base
  at-spi2-core python3-pyatspi dbus
  # Saying words aloud: Qt's speech module over speech-dispatcher, with the
  # espeak-ng voices; the speech check runs them into a null audio sink.
  # Debian 12's qt6-speech-dev needs the QML integration's header and CMake
  # files (qt6-declarative-dev) without depending on the package that has them.
  qt6-speech-dev libqt6texttospeech6 qt6-speech-speechd-plugin qt6-declarative-dev
  speech-dispatcher speech-dispatcher-espeak-ng espeak-ng
  # The printing test reads the PDFs it makes back as text and as pictures.
  poppler-utils
  # The sync check: two Syncthing daemons on the loopback address carry the
  # snapshots between two homes of the program; curl talks to their REST API.
  syncthing curl
)
# clang and its sanitizer runtimes: the sanitizer build and the fuzz targets.
if [ "${VELKO_CLANG:-0}" = 1 ] || [ "${VELKO_FUZZ:-0}" = 1 ]; then
  packages+=(clang libclang-rt-dev)
fi
if [ "${VELKO_PACKAGE:-0}" = 1 ]; then
  packages+=(dpkg-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
