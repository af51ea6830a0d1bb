#!/usr/bin/env bash
# Builds the recorded-drum evaluation set and runs the analysis over it.
#
#   scripts/make-drum-eval-set.sh [BUILD_DIR [SOUND_FONT OUT_DIR]]      (default: build)
#
# SOUND_FONT renders the kits from another General MIDI sound font (e.g. Debian's
# fluid-soundfont-gm or timgm6mb-soundfont, installed by hand) into OUT_DIR: a set of kits the
# analysis was never tuned on.
#
# Installs fluidsynth, the MuseScore General sound font (small edition) and freepats with
# apt-get, renders the drum kits' one-shots, assembles loops with exact ground truth into
# BUILD_DIR/drum-eval/ (outside git) and prints the figures of bench/recorded_drum_eval.
# Not part of scripts/test.sh: the sound fonts are large downloads.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
soundfont="${2:-/usr/share/sounds/sf3/MuseScore_General_Lite.sf3}"
out="${3:-$build/drum-eval}"
freepats=/usr/share/midi/freepats/Drum_000

packages=(fluidsynth musescore-general-soundfont-small freepats)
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

if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUVAK_BUILD_BENCHMARKS=ON
else
  cmake -S . -B "$build" -DDUVAK_BUILD_BENCHMARKS=ON >/dev/null
fi
cmake --build "$build" -j4 --target make_drum_eval_set recorded_drum_eval

mkdir -p "$out/render"
"$build/bench/make_drum_eval_set" midi "$out"
for mid in "$out"/render/kit-*.mid; do
  program="$(basename "$mid" .mid)"; program="${program#kit-}"
  for rate in 44100 48000; do
    wav="$out/render/sf-$program-$rate.wav"
    [ -s "$wav" ] && [ "$wav" -nt "$mid" ] && continue
    fluidsynth -ni -q -g 0.5 -R 0 -C 0 -r "$rate" -O float -T wav -F "$wav" "$soundfont" "$mid" >/dev/null
  done
done
"$build/bench/make_drum_eval_set" build "$out" "$freepats"
"$build/bench/recorded_drum_eval" "$out"
