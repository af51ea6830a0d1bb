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
  libfftw3-dev libsamplerate0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  fonts-roboto-unhinted fonts-dejavu-core nodejs
)
# Debian's npm; a Node.js from elsewhere (which conflicts with it) brings its own.
command -v npm >/dev/null 2>&1 || packages+=(npm)

# The Windows build: the mingw-w64 cross compilers (posix threads), zlib built for them, the
# tools that unpack and patch Debian source packages, and wine to run the tests.
windows_packages=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  libz-mingw-w64-dev
  patch xz-utils bzip2
  wine wine64
)

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_windows < <(missing_of "${windows_packages[@]}")
if [ ${#missing[@]} -gt 0 ] || [ ${#missing_windows[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  if [ ${#missing[@]} -gt 0 ]; then
    $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  # The Linux build does not need these; where they cannot be installed the Windows stage says
  # so and is skipped.
  if [ ${#missing_windows[@]} -gt 0 ]; then
    $SUDO apt-get install -y -qq --no-install-recommends "${missing_windows[@]}" \
      || echo "install-deps: the Windows cross-build packages could not be installed" >&2
  fi
fi

bash "$(dirname "$0")/install-fonts.sh"
