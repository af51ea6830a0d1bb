#!/usr/bin/env bash
# Makes the recorded hits' feature table, resources/recorded-hits/recorded-hit-features.txt.
#
#   scripts/make-recorded-hit-table.sh [BUILD_DIR [WORK_DIR]]     (default: build, BUILD_DIR/recorded-hits)
#
# Installs fluidsynth and the two sound fonts whose licence allows shipping what is measured from
# them (MuseScore General, small edition: MIT, parts CC0; FluidR3 GM: MIT) with apt-get, renders
# every drum kit of each (the bank-128 programs; a program without a kick and a snare, such as an
# effects or marching bank, is left out) the way scripts/make-drum-eval-set.sh does, slices the
# renders into one-shots in WORK_DIR (outside git) and measures them with
# tools/make_recorded_hit_table, clean and as loops disturb them. MuseScore General's drums are partly FluidR3's, so both fonts are
# the one family "fluid": a benchmark that leaves the family out holds out every kit of both.
# The same fonts and tools give the same table. Not part of scripts/test.sh (large downloads).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/drum-fonts.sh
build="${1:-build}"
work="${2:-$build/recorded-hits}"
jobs="${RECORDED_HITS_JOBS:-4}"
table=resources/recorded-hits/recorded-hit-features.txt
# the analysis windows each one-shot is measured with clean (samples at 44100 Hz), and how many
# more times it is measured as a loop disturbs it
windows="${RECORDED_HITS_WINDOWS:-11025}"
augment="${RECORDED_HITS_AUGMENT:-2}"

# kit name prefix, sound font
fonts=(
  "msg /usr/share/sounds/sf3/MuseScore_General_Lite.sf3"
  "fluid /usr/share/sounds/sf2/FluidR3_GM.sf2"
)

packages=(fluidsynth musescore-general-soundfont-small fluid-soundfont-gm)
install_missing_packages "${packages[@]}"

build_bench_targets "$build" make_drum_eval_set make_recorded_hit_table

mkdir -p "$work/render" "$work/oneshots"

# One kit's one-shots: render it, slice it, drop the render (large).
one_kit() {
  local name="$1" font="$2" program="$3"
  [ -f "$work/oneshots/$name.txt" ] && return 0
  render_font "$font" "$work/render/kit-$program.mid" 44100 "$work/render/$name-44100.wav"
  local ok=0
  "$build/bench/make_drum_eval_set" oneshots "$work" "$name" >/dev/null || ok=$?
  rm -f "$work/render/$name-44100.wav"
  return "$ok"
}
export -f one_kit render_font
export work build

list="$work/kits.txt"
: > "$list"
for entry in "${fonts[@]}"; do
  read -r tag font <<<"$entry"
  [ -f "$font" ] || { echo "no $font: cannot make the table" >&2; exit 1; }
  kit_lines "$tag" "$font" >> "$list"
done
programs="$(awk '{print $3}' "$list" | sort -un | tr '\n' ' ')"
# shellcheck disable=SC2086
"$build/bench/make_drum_eval_set" midi "$work" $programs >/dev/null
xargs -P "$jobs" -L 1 bash -c 'one_kit "$0" "$1" "$2"' < "$list"

"$build/tools/make_recorded_hit_table" "$table" "$work" fluid msg fluid --windows "$windows" --augment "$augment"
echo "rebuild to compile the new table in; judge it with bench/recorded_drum_eval (README: recorded-drum evaluation)"
