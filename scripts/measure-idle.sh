#!/usr/bin/env bash
# The CPU the open Standalone costs with a loop loaded: idle, then playing. Starts the built app
# under a virtual display at 100 % with a rendered factory groove analysed and loaded, its audio
# going to a PulseAudio null sink (a sink that keeps real time, so the audio callback runs as with
# a sound card), lets it settle, reads its process CPU time over a quiet stretch, presses PLAY
# and reads it again; then the same for an empty JUCE window with the same audio device
# (build/tools/duvak_bare_window), the framework's own cost that the app's figures stand on.
# Prints the share of one core for the whole process, the message thread, JUCE's timer thread
# and the audio thread. Usage: scripts/measure-idle.sh [build-dir] [seconds]
#
# Installs xdotool (to press PLAY), PulseAudio and its ALSA plug-in with apt-get when missing.
# Everything runs in a private home and runtime folder under a temporary folder: the user's own
# settings, presets and sound server are not touched.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
build="${1:-build}"
seconds="${2:-20}"
app="$build/DuvaK_artefacts/RelWithDebInfo/Standalone/DUVA-K"
session_tool="$build/tools/duvak_standalone_session"
bare_app="$build/tools/duvak_bare_window"

if [ "${3:-}" != "--inside" ]; then
  [ -x "$app" ] || { echo "no Standalone at $app" >&2; exit 2; }
  [ -x "$session_tool" ] || { echo "no $session_tool (cmake --build $build --target duvak_standalone_session)" >&2; exit 2; }
  [ -x "$bare_app" ] || { echo "no $bare_app (cmake --build $build --target duvak_bare_window)" >&2; exit 2; }
  install_missing_packages xdotool pulseaudio libasound2-plugins
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$build" "$seconds" --inside
fi

work=$(mktemp -d)
pulse_pid=""
runner_pid=""
cleanup() {
  [ -n "$runner_pid" ] && kill "$runner_pid" 2>/dev/null || true
  [ -n "$runner_pid" ] && wait "$runner_pid" 2>/dev/null || true
  [ -n "$pulse_pid" ] && kill "$pulse_pid" 2>/dev/null || true
  [ -n "$pulse_pid" ] && wait "$pulse_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The loop, and the app's settings: that loop loaded, the window at 100 % in the screen's corner,
# the audio to ALSA's default device, which the private home routes to the null sink.
play=$("$session_tool" "$work")
read -r _ play_x play_y <<<"$play"
printf 'pcm.!default { type pulse }\nctl.!default { type pulse }\n' >"$work/.asoundrc"
mkdir -m 700 "$work/run"
export HOME="$work" XDG_RUNTIME_DIR="$work/run"

pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit \
  -L "module-null-sink sink_name=measure" -L module-native-protocol-unix >"$work/pulse.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || { echo "the null sink did not start" >&2; cat "$work/pulse.log" >&2; exit 2; }

"$app" >"$work/app.log" 2>&1 &
runner_pid=$!
sleep 20 # window open, first paints, the state restored and the classifier's first training done
kill -0 "$runner_pid" 2>/dev/null || { echo "the Standalone did not start" >&2; exit 2; }
pid=$runner_pid
grep -qx "JUCE ALSA" /proc/"$pid"/task/*/comm || { echo "the app opened no audio device" >&2; exit 2; }

# CPU time from the scheduler's own account, in nanoseconds per thread (tick-sampled times miss
# most of a thread that wakes often for a few microseconds, like JUCE's timer thread).
cpu_ns() { # the summed CPU time of the app's threads, of the message thread (main), or of those named $1
  local t sum=0
  for t in /proc/"$pid"/task/*; do
    if [ -z "${1:-}" ] || { [ "$1" = main ] && [ "$t" = /proc/"$pid"/task/"$pid" ]; } || [ "$(cat "$t/comm")" = "$1" ]; then
      sum=$((sum + $(cut -d ' ' -f 1 "$t/schedstat")))
    fi
  done
  echo "$sum"
}
measure() { # prints one line for the state named $1
  local p0 m0 t0 a0 p1 m1 t1 a1
  p0=$(cpu_ns) m0=$(cpu_ns main) t0=$(cpu_ns "JUCE Timer") a0=$(cpu_ns "JUCE ALSA")
  sleep "$seconds"
  p1=$(cpu_ns) m1=$(cpu_ns main) t1=$(cpu_ns "JUCE Timer") a1=$(cpu_ns "JUCE ALSA")
  awk -v name="$1" -v p=$((p1 - p0)) -v m=$((m1 - m0)) -v t=$((t1 - t0)) -v a=$((a1 - a0)) -v s="$seconds" 'BEGIN {
    f = 1e-7 / s # nanoseconds to per cent of one core
    printf "%-18s %5.2f %% of one core over %d s (message thread %.2f %%, timer thread %.2f %%, audio thread %.2f %%)\n",
           name ":", p * f, s, m * f, t * f, a * f }'
}

measure "idle, loop loaded"

# PLAY, found in the window by the editor's own layout: at 100 % the editor is 1280 x 860 and
# the window's frame lies around it (a title bar on top, an equal border on the other sides).
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"
frame=$(((WIDTH - 1280) / 2))
top=$((HEIGHT - 860 - frame))
xdotool mousemove --window "$window" $((frame + play_x)) $((top + play_y)) click 1
sleep 0.5
xdotool mousemove 1900 1060 # away from the window, so no hover or tooltip repaints
sleep 2

measure "playing"

# The framework's floor: an empty window of the editor's size, the same audio device, nothing else.
kill "$runner_pid" 2>/dev/null || true
wait "$runner_pid" 2>/dev/null || true
"$bare_app" >"$work/bare.log" 2>&1 &
runner_pid=$!
sleep 8
kill -0 "$runner_pid" 2>/dev/null || { echo "the empty window did not start" >&2; exit 2; }
pid=$runner_pid
grep -qx "JUCE ALSA" /proc/"$pid"/task/*/comm || { echo "the empty window opened no audio device" >&2; exit 2; }
measure "empty JUCE window"
