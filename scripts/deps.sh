#!/usr/bin/env bash
# Installs the Debian packages Tamlo SQL needs, only those that are missing.
# Usage: scripts/deps.sh [run|test]
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-utils
  libssl-dev zlib1g-dev libcurl4-openssl-dev libzint-dev libxlsxwriter-dev libpam0g-dev qt6-connectivity-dev
  pxlib-dev
  fonts-dejavu-core
)
if [[ "${1:-}" == "test" || "${1:-}" == "package" ]]; then
  # the Debian package and its checks
  packages+=(dpkg-dev file desktop-file-utils appstream)
fi
if [[ "${1:-}" == "test" ]]; then
  # the desk tests on a real X server: Xvfb, a window manager, key events, a
  # German keyboard (setxkbmap) and screenshots (ImageMagick's import);
  # unzip opens the exported workbooks again
  packages+=(firebird3.0-server iproute2 xvfb openbox xdotool x11-utils x11-xkb-utils imagemagick clang-format git
             zbar-tools poppler-utils unzip)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Fehlende Pakete (bitte als root installieren): ${missing[*]}" >&2; exit 1; }
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
