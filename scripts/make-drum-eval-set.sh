#!/usr/bin/env bash
# Builds the recorded-drum evaluation set and runs the analysis over it.
#
#   scripts/make-drum-eval-set.sh [BUILD_DIR [OUT_DIR]]      (default: build, BUILD_DIR/drum-eval)
#
# Installs fluidsynth and the sets the evaluation draws on with apt-get (MuseScore General, small
# edition; freepats; FluidR3 GM and GS; TimGM6mb), renders every drum kit of each sound font
# (the bank-128 programs; a program without a kick and a snare, such as an effects or marching
# bank, is left out), slices the renders into one-shots and assembles loops with exact ground
# truth into OUT_DIR (outside git), one kit at a time, then prints the figures of
# bench/recorded_drum_eval: per kit and the mean over the kits no rule was tuned on.
# A kit already built is kept (delete its OUT_DIR/kits/NAME.done to build it again). Kits are
# built DRUM_EVAL_JOBS at a time (default 4).
# Not part of scripts/test.sh: the sound fonts are large downloads and the renders take minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/drum-fonts.sh
build="${1:-build}"
out="${2:-$build/drum-eval}"
jobs="${DRUM_EVAL_JOBS:-4}"
freepats=/usr/share/midi/freepats/Drum_000

# name tag, sound font
fonts=(
  "msg /usr/share/sounds/sf3/MuseScore_General_Lite.sf3"
  "fluid /usr/share/sounds/sf2/FluidR3_GM.sf2"
  "fluidgs /usr/share/sounds/sf2/FluidR3_GS.sf2"
  "timgm /usr/share/sounds/sf2/TimGM6mb.sf2"
)

packages=(fluidsynth musescore-general-soundfont-small freepats fluid-soundfont-gm fluid-soundfont-gs timgm6mb-soundfont)
install_missing_packages "${packages[@]}"

build_bench_targets "$build" make_drum_eval_set recorded_drum_eval

mkdir -p "$out/render" "$out/kits"

# One kit: render it at both rates, slice and assemble it, drop the renders (large).
make_kit() {
  local name="$1" font="$2" program="$3"
  [ -f "$out/kits/$name.done" ] && return 0
  local mid="$out/render/kit-$program.mid"
  for rate in 44100 48000; do
    render_font "$font" "$mid" "$rate" "$out/render/$name-$rate.wav"
  done
  local ok=0
  "$build/bench/make_drum_eval_set" kit "$out" "$name" || ok=$?
  rm -f "$out/render/$name-44100.wav" "$out/render/$name-48000.wav"
  [ "$ok" -eq 0 ] && touch "$out/kits/$name.done"
  return "$ok"
}
export -f make_kit render_font
export out build

list="$out/kits/list.txt"
: > "$list"
for entry in "${fonts[@]}"; do
  read -r tag font <<<"$entry"
  [ -f "$font" ] || { echo "no $font, its kits skipped" >&2; continue; }
  kit_lines "$tag" "$font" >> "$list"
done
programs="$(awk '{print $3}' "$list" | sort -un | tr '\n' ' ')"
# shellcheck disable=SC2086
"$build/bench/make_drum_eval_set" midi "$out" $programs >/dev/null
xargs -P "$jobs" -L 1 bash -c 'make_kit "$0" "$1" "$2"' < "$list"

if [ ! -f "$out/kits/freepats.done" ]; then
  "$build/bench/make_drum_eval_set" kit "$out" freepats "$freepats"
  touch "$out/kits/freepats.done"
fi
"$build/bench/recorded_drum_eval" "$out"
