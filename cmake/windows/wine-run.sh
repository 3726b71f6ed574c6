#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, in the build's own 64-bit Wine prefix; the
# tests run through it (CMake's emulator for a cross build).
#   wine-run.sh --prefix DIR --prepare        makes the prefix if it is missing
#   wine-run.sh --prefix DIR PROGRAM ARGS...  runs PROGRAM there; its exit code is PROGRAM's
# Wine's own noise is off, and it never offers to download its .NET or HTML engines.
set -euo pipefail

prefix=
if [[ "${1:-}" == --prefix ]]; then
    prefix="$2"
    shift 2
fi
if [[ -z "$prefix" ]]; then
    echo "wine-run.sh: --prefix DIR is needed" >&2
    exit 2
fi
mkdir -p "$prefix"
export WINEPREFIX="$(cd "$prefix" && pwd)"
export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine keeps the host's QT_* variables from Windows programs (they are meant for the host's
# Qt) and hands a WINE-prefixed one over under its plain name: QT_QPA_PLATFORM=offscreen,
# which the tests set, reaches them so.
for name in $(compgen -e); do
    if [[ "$name" == QT_* ]]; then
        export "WINE$name=${!name}"
    fi
done

if [[ "${1:-}" == --prepare ]]; then
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        wineboot --init >/dev/null 2>&1
        wineserver --wait
    fi
    exit 0
fi
# Under Wine a Qt test's console output is lost when it is not a terminal: the test writes
# its report into a file, shown here.
if [[ "$(basename "$1")" == tst_*.exe ]]; then
    report="$(mktemp)"
    trap 'rm -f "$report"' EXIT
    status=0
    wine "$@" -o "$(winepath -w "$report" 2>/dev/null),txt" || status=$?
    cat "$report"
    exit "$status"
fi
exec wine "$@"
