#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) in
# build-fuzz, makes their seed corpora, and runs every target for a bounded time in parallel.
# Fails on any crash, sanitizer report, hang or failed check (a target aborts when a read left
# a value out of range or not finite).
#
# tests/fuzz/known/ holds inputs that once failed; the loader's unit tests replay them.
#
#   scripts/fuzz.sh [seconds per target, default 60]   (FUZZ_SEED: the mutations' seed, default 1)
set -euo pipefail

seconds="${1:-${FUZZ_SECONDS:-60}}"
root="$(cd "$(dirname "$0")/.." && pwd)"
targets=(StateFuzzer KitFileFuzzer GrooveFileFuzzer AudioFileFuzzer)

build="$root/build-fuzz"

# Line tables are all a crash report needs, and they keep the tree small.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
    -DDUVAK_FUZZ=ON -DDUVAK_BUILD_TESTS=OFF -DDUVAK_BUILD_BENCHMARKS=OFF >/dev/null
ninja -C "$build" -j "${FUZZ_BUILD_JOBS:-$(nproc)}" "${targets[@]}" duvak_fuzz_seeds

work="$build/fuzz-run"
rm -rf "$work"
mkdir -p "$work/seeds"
"$build/tests/fuzz/duvak_fuzz_seeds" "$work/seeds"

declare -A seedsOf=([StateFuzzer]=state [KitFileFuzzer]=kit [GrooveFileFuzzer]=groove [AudioFileFuzzer]=audio)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

pids=()
for t in "${targets[@]}"; do
    corpus="$work/corpus-$t"
    mkdir -p "$corpus" "$work/artifacts-$t"
    cp "$work/seeds/${seedsOf[$t]}"/* "$corpus/"
    (cd "$work" && "$build/tests/fuzz/$t" "$corpus" -max_total_time="$seconds" -seed="${FUZZ_SEED:-1}" -timeout=30 -rss_limit_mb=2560 \
        -artifact_prefix="$work/artifacts-$t/" -print_final_stats=1 >"$work/$t.log" 2>&1) &
    pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
    t="${targets[$i]}"
    if wait "${pids[$i]}"; then
        echo "fuzz: $t passed ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t.log" | grep -o '[0-9]*$') runs)"
    else
        status=1
        echo "fuzz: $t FAILED; log: $work/$t.log; inputs: $work/artifacts-$t/"
        tail -n 40 "$work/$t.log"
    fi
done
exit $status
