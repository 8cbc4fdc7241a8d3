#!/usr/bin/env bash
# Installs what building Voska needs on Debian 12, skipping what is already there.
set -euo pipefail

packages=(
  cmake g++ ccache pkg-config
  qt6-base-dev qt6-image-formats-plugins qt6-translations-l10n libgl-dev
  fonts-wqy-microhei
  libjpeg-dev libgif-dev libpng-dev zlib1g-dev libdeflate-dev libexiv2-dev libheif-dev libwebp-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdg-utils
  desktop-file-utils appstream
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
