#!/usr/bin/env bash
# Installs what is missing, builds the plug-in optimised, copies the VST3 bundle to ~/.vst3
# (where Linux hosts look for it) and starts the Standalone app.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUVAK_BUILD_TESTS=OFF -DDUVAK_BUILD_BENCHMARKS=OFF
cmake --build build-release -j "$(nproc)" --target DuvaK_VST3 DuvaK_Standalone

artefacts="build-release/DuvaK_artefacts/Release"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/DUVA-K.vst3"
cp -r "$artefacts/VST3/DUVA-K.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/DUVA-K.vst3"

exec "$artefacts/Standalone/DUVA-K"
