#!/usr/bin/env bash
# Runs one Windows program under wine, on its own virtual X display, in its own wine prefix,
# and stops that prefix's wineserver afterwards so that nothing outlives the job.
#
#   scripts/wine-run.sh PREFIX-FOLDER PROGRAM.exe [ARGUMENTS...]
#
# The prefix is created on first use and kept (creating one takes a while). Exits with the
# program's exit code.
set -uo pipefail

export WINEPREFIX="$(mkdir -p "$1" && cd "$1" && pwd)"
shift
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts (the programs need neither .NET nor a browser engine),
# and no debugger on a crash: it would wait for ever instead of letting the test fail.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

started="$(mktemp)"
trap 'rm -f "$started"' EXIT

run_once() {
    rm -f "$started"
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
        : > "$1"; shift
        if [ ! -f "$WINEPREFIX/system.reg" ]; then wine wineboot --init >/dev/null 2>&1; fi
        wine "$@"
        rc=$?
        wineserver -k 2>/dev/null
        wineserver -w 2>/dev/null
        exit $rc' run "$started" "$@"
}

# xvfb-run -a picks the first free display number; two jobs starting at once can pick the same
# one and one of them fails before running anything. Only that case is retried.
for attempt in 1 2 3 4 5; do
    run_once "$@"
    rc=$?
    if [ -e "$started" ]; then exit "$rc"; fi
    echo "wine-run: the virtual display did not start (attempt $attempt), retrying" >&2
    sleep "$((RANDOM % 3 + 1))"
done
exit 1
