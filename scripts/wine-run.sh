#!/usr/bin/env bash
# Runs one Windows program under wine, on its own virtual X display, in its own wine prefix,
# and stops that prefix's wineserver afterwards so that nothing outlives the job.
#
#   scripts/wine-run.sh PREFIX-FOLDER PROGRAM.exe [ARGUMENTS...]
#
# The prefix is created on first use and kept (creating one takes a while). Exits with the
# program's exit code. With DUVAK_WINE_RUN_SECONDS=N, for a program that runs until it is
# closed (the Standalone app): passes when the program is still running after N seconds, and
# then stops it; a program that ended before that fails with its exit code (1 if it was 0).
set -uo pipefail

export WINEPREFIX="$(mkdir -p "$1" && cd "$1" && pwd)"
shift
export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts (the programs need neither .NET nor a browser engine),
# and no debugger on a crash: it would wait for ever instead of letting the test fail.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

started="$(mktemp)"

run_once() {
    rm -f "$started"
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" bash -c '
        : > "$1"; shift
        if [ ! -f "$WINEPREFIX/system.reg" ]; then
            wine wineboot --init >/dev/null 2>&1
            wineserver -w 2>/dev/null # let the new prefix settle before the program starts
        fi
        if [ -n "${DUVAK_WINE_RUN_SECONDS:-}" ]; then
            wine "$@" &
            program=$!
            for _ in $(seq "$DUVAK_WINE_RUN_SECONDS"); do
                sleep 1
                kill -0 "$program" 2>/dev/null || break
            done
            if kill -0 "$program" 2>/dev/null; then
                rc=0
            else
                wait "$program"
                rc=$?
                echo "wine-run: the program ended after less than $DUVAK_WINE_RUN_SECONDS s (exit code $rc)" >&2
                if [ "$rc" -eq 0 ]; then rc=1; fi
            fi
        else
            wine "$@"
            rc=$?
        fi
        wineserver -k 2>/dev/null
        wineserver -w 2>/dev/null
        exit $rc' run "$started" "$@"
}

# A wine service starting just as the wineserver is stopped (seen on a new prefix) can lose its
# server and stay behind for ever; stop whatever wine process still runs in this prefix.
stop_leftovers() {
    local proc pid
    for proc in /proc/[0-9]*; do
        pid="${proc#/proc/}"
        case "$(readlink "$proc/exe" 2>/dev/null)" in */wine/*|*/wine64*|*/wine-preloader*|*/wineserver*) ;; *) continue ;; esac
        if tr '\0' '\n' < "$proc/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
            kill -9 "$pid" 2>/dev/null
        fi
    done
}
trap 'stop_leftovers; rm -f "$started"' EXIT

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
