#!/usr/bin/env bash
# Cross-builds the Windows x64 VST3 bundle and Standalone app with mingw-w64.
#
#   scripts/build-windows.sh [TARGET...]      (default: the VST3 and the Standalone)
#
# Installs what is missing, builds the static third-party libraries once (kept under
# build-windows/deps), then builds in build-windows/ (under DUVAK_BUILD_ROOT when set). The
# bundle lands in build-windows/DuvaK_artefacts/Release/VST3/DUVA-K.vst3, the app in
# build-windows/DuvaK_artefacts/Release/Standalone/DUVA-K.exe.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

root="${DUVAK_BUILD_ROOT:-$PWD}"
dir="$root/build-windows"
jobs="${DUVAK_WINDOWS_JOBS:-$(nproc)}"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
# Windows-only commands JUCE's CMake may run after a build (see the folder's files).
export PATH="$PWD/cmake/mingw-host-tools:$PATH"

DUVAK_WINDOWS_JOBS="$jobs" bash scripts/build-windows-deps.sh "$dir/deps"

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/Mingw64Toolchain.cmake" -DDUVAK_WINDOWS_DEPS="$dir/deps" \
    -DDUVAK_BUILD_BENCHMARKS=OFF >/dev/null

if [ $# -eq 0 ]; then set -- DuvaK_VST3 DuvaK_Standalone; fi
cmake --build "$dir" -j "$jobs" --target "$@"
