#!/usr/bin/env bash
# The CPU an idle open editor costs: starts the built Standalone under a virtual display,
# lets it settle, then reads its process CPU time over a quiet stretch. Prints the share of
# one core. Usage: scripts/measure-idle.sh [build-dir] [seconds]
set -euo pipefail
build="${1:-build}"
seconds="${2:-10}"
app="$build/DuvaK_artefacts/RelWithDebInfo/Standalone/DUVA-K"
[ -x "$app" ] || { echo "no Standalone at $app" >&2; exit 2; }

xvfb-run -a -s "-screen 0 1920x1080x24" "$app" &
runner=$!
sleep 20 # window open, first paints and the classifier's first training done
pid=$(pgrep -P "$runner" -x DUVA-K || true) # this run's app, not another one on the machine
[ -n "$pid" ] || { echo "the Standalone did not start" >&2; kill $runner 2>/dev/null; exit 2; }

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks "$pid")
sleep "$seconds"
t1=$(ticks "$pid")
kill "$pid" 2>/dev/null || true
wait $runner 2>/dev/null || true
awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$seconds" 'BEGIN { printf "idle open editor: %.2f %% of one core (%d ticks over %d s)\n", 100 * d / hz / s, d, s }'
