#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: an optimised build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build. Build trees live in build/ and
# build-asan/ (override with DUVAK_BUILD_ROOT).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

root="${DUVAK_BUILD_ROOT:-$PWD}"
# Let ccache share results between clones of the repository on one machine.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
jobs="$(nproc)"

configure_and_test() {
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" -j "$jobs"
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900)
}

echo "== optimised build =="
configure_and_test "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== address + undefined-behaviour sanitizer build =="
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
configure_and_test "$root/build-asan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDUVAK_SANITIZE=address,undefined \
    -DDUVAK_BUILD_BENCHMARKS=OFF

echo "== all test builds passed =="
