#!/usr/bin/env bash
# The Windows stage of the test command: cross-builds the x64 VST3 bundle, the Standalone app
# and the Windows test programs with mingw-w64, checks that they import only Windows DLLs, and
# runs the VST3 host test and the unit tests that touch files and folders under wine, each
# on its own virtual display. Build tree: build-windows/ (under DUVAK_BUILD_ROOT when set).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

bash scripts/install-deps.sh

for tool in x86_64-w64-mingw32-g++-posix wine xvfb-run; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "== Windows stage SKIPPED: $tool could not be installed on this machine =="
        exit 0
    fi
done

root="${DUVAK_BUILD_ROOT:-$PWD}"
bash scripts/build-windows.sh DuvaK_VST3 DuvaK_Standalone duvak_host_tests duvak_file_tests
built=$SECONDS

(cd "$root/build-windows" && ctest --output-on-failure -j "${DUVAK_WINDOWS_JOBS:-$(nproc)}" --timeout 900)
echo "Windows stage: build $((built - start)) s, tests under wine $((SECONDS - built)) s"
