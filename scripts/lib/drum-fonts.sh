# Sourced by the scripts that render the drum kits of sound fonts (the evaluation set, the
# recorded hits' table).

# Configures $1 with the benchmarks and builds the targets that follow.
build_bench_targets() {
  local build="$1"; shift
  if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUVAK_BUILD_BENCHMARKS=ON
  else
    cmake -S . -B "$build" -DDUVAK_BUILD_BENCHMARKS=ON >/dev/null
  fi
  cmake --build "$build" -j4 --target "$@"
}

# Renders MIDI file $2 through sound font $1 at rate $3 into the 32-bit float WAV $4: dry (no
# reverb or chorus), at half gain, as every one-shot the evaluation and the table measure.
render_font() {
  fluidsynth -ni -q -g 0.5 -R 0 -C 0 -r "$3" -O float -T wav -F "$4" "$1" "$2" >/dev/null
}

# The drum programs (bank 128) a sound font holds, one "program name" a line.
drum_programs() {
  printf 'inst 1\n' | fluidsynth -n -a file -o audio.file.name=/dev/null "$1" 2>/dev/null \
    | sed -n 's/^128-0*\([0-9][0-9]*\) \(.*\)$/\1 \2/p' || true
}

# The drum kits of a sound font, one "TAGprogram font program" a line (metronome, march and
# effects programs left out: they are no kits).
kit_lines() {
  local tag="$1" font="$2" program label
  while read -r program label; do
    case "$label" in *Metronome*|*March*|*SFX*) continue ;; esac
    echo "$tag$program $font $program"
  done < <(drum_programs "$font")
}
