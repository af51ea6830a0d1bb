#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: an optimised build (all targets,
# every test), an AddressSanitizer + UndefinedBehaviorSanitizer build (every test), and a
# ThreadSanitizer build (the tests that run threads against each other), then a bounded
# libFuzzer run of the state, kit, groove and audio-file readers, then the Windows build with
# its tests under wine (scripts/test-windows.sh). Build trees live in build/, build-asan/,
# build-tsan/ and build-windows/ (under DUVAK_BUILD_ROOT when set) and build-fuzz/.
#
# The test builds carry line tables only (-g1): sanitizer reports and debuggers still name
# files and lines, and the trees take a fraction of the disk. With DUVAK_PRUNE_BUILDS=1 (CI)
# each stage's tree is deleted once its tests have passed, so the run never holds more than
# one tree at a time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

echo "== layering =="
bash scripts/check-layers.sh

root="${DUVAK_BUILD_ROOT:-$PWD}"
jobs="$(nproc)"
# Let ccache share results between clones of the repository on one machine.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

configure() {
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" "$@"
}

disk_report() {
    echo "disk: $(df -h "$root" | awk 'NR == 2 { print $4 " free of " $2 }')"
}

prune() {
    if [ "${DUVAK_PRUNE_BUILDS:-0}" = 1 ]; then
        rm -rf "$1"
        disk_report
    fi
}

run_tests() {
    local dir="$1"; shift
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900 "$@")
}

# The editor tests and the host test's editor open windows: give them a virtual X display.
run_tests_with_display() {
    local dir="$1"; shift
    (cd "$dir" && xvfb-run -a -s "-screen 0 1920x1080x24" \
        ctest --output-on-failure -j "$jobs" --timeout 900 "$@")
}

echo "== optimised build =="
disk_report
configure "$root/build"
cmake --build "$root/build" -j "$jobs"
run_tests_with_display "$root/build"
prune "$root/build"

echo "== address + undefined-behaviour sanitizer build =="
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
configure "$root/build-asan" -DDUVAK_SANITIZE=address,undefined -DDUVAK_BUILD_BENCHMARKS=OFF
cmake --build "$root/build-asan" -j "$jobs" --target duvak_tests duvak_gui_tests duvak_host_tests
run_tests_with_display "$root/build-asan"
prune "$root/build-asan"

echo "== thread sanitizer build (concurrency tests) =="
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
configure "$root/build-tsan" -DDUVAK_SANITIZE=thread -DDUVAK_BUILD_BENCHMARKS=OFF
cmake --build "$root/build-tsan" -j "$jobs" --target duvak_tests duvak_gui_tests
run_tests_with_display "$root/build-tsan" -R "Threads|Concurren|Parallel|DuringPlayback|WhileTheAudioThread|RunningAudioThread|ThreadCount|AnalysisHandOff|EngineBankLifetime|SharedClassifier|EditorLifetime|PerThread"
prune "$root/build-tsan"

echo "== fuzzing (clang, address + undefined-behaviour sanitizers) =="
FUZZ_BUILD_JOBS="$jobs" bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
prune "$PWD/build-fuzz"

echo "== Windows x64 build (mingw-w64), tests under wine =="
bash scripts/test-windows.sh
prune "$root/build-windows"

echo "== all test builds passed =="
