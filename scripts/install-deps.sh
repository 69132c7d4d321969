#!/usr/bin/env bash
# Installs the Debian packages Kavlen needs to build, test and run; only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-svg-dev qt6-multimedia-dev
  qt6-tools-dev qt6-tools-dev-tools qt6-declarative-dev qt6-l10n-tools qt6-image-formats-plugins qt6-qpa-plugins
  libgl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
  libzip-dev zlib1g-dev libzstd-dev libgif-dev libsndfile1-dev libtinyobjloader-dev
  libglu1-mesa-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-roboto-unhinted
  xvfb xauth
  clang libclang-rt-14-dev
  gettext
  imagemagick gifsicle
  libopenexr-dev
  ffmpeg
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    echo "Root is needed to install packages; using sudo."
    SUDO="sudo"
  else
    echo "Root is needed to install: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
