#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run repeatedly: apt-get skips what is already there. Then the editor's npm fonts.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  clang libclang-rt-14-dev
  juce-modules-source
  libasound2-dev libfreetype-dev libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
  libflac-dev libogg-dev libvorbis-dev zlib1g-dev libpng-dev libjpeg-dev libmpg123-dev
  libfftw3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  fonts-roboto-unhinted fonts-dejavu-core nodejs
)
# Debian's npm; a Node.js from elsewhere (which conflicts with it) brings its own.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

bash "$(dirname "$0")/install-fonts.sh"
