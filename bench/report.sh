#!/usr/bin/env bash
# One performance report: builds the benchmarks if needed (Release, into build/), runs each
# against its floor in this one run, and ends with every ratio against its target.
#   bench/report.sh [--quick]
# Start-up runs under Xvfb when xvfb-run is installed and offscreen in any case; the other
# benchmarks need no display. A benchmark whose executable is not built is listed as missing.
# --quick takes fewer samples (for a smoke run; the figures are then rough).
# A benchmark prints each ratio on one line ending "(target <= N.NNx: PASS)" or "MISS", or
# "(reference: ...)" for a ratio without a target; the summary collects those lines.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
export LANG="${LANG:-C.UTF-8}"

quick=0
[[ "${1:-}" == --quick ]] && quick=1

# The test run leaves the benchmarks out of build/; a report puts them back in.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DEDITOR_BUILD_BENCH=ON >/dev/null || exit 1
cmake --build build -j2 >/dev/null || { echo "build failed" >&2; exit 1; }

bench=build/bench
summary=()
status=0

# The load average over the last minute: a busy machine stretches every figure, so each
# ratio is reported with the load it was measured under.
load() {
    cut -d' ' -f1 /proc/loadavg
}

# run <label> <command...>: prints the benchmark's output and keeps its ratio lines, each
# with the machine's load before and after the benchmark.
run() {
    local label="$1"
    shift
    echo "== $label (load $(load))"
    local output before
    before=$(load)
    if ! output=$("$@" 2>&1); then
        echo "$output"
        echo "   (failed)"
        summary+=("$(printf '%-22s FAILED' "$label")")
        status=1
        return
    fi
    echo "$output"
    local loads="load $before -> $(load)"
    while IFS= read -r line; do
        summary+=("$(printf '%-22s %s  [%s]' "$label" "$line" "$loads")")
    done < <(grep -E 'target|reference' <<<"$output")
    echo
}

startup_runs=30
loadslot_rounds=2000
((quick)) && startup_runs=5 && loadslot_rounds=200

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); $(date -u '+%Y-%m-%d %H:%M UTC')"
echo

if command -v xvfb-run >/dev/null; then
    run "startup (Xvfb)" env -u QT_QPA_PLATFORM xvfb-run -a -s "-screen 0 1280x1024x24" "$bench/bench_startup" "$startup_runs"
else
    summary+=("$(printf '%-22s %s' "startup (Xvfb)" "skipped: xvfb-run not installed (apt-get install xvfb)")")
fi
run "startup (offscreen)" env QT_QPA_PLATFORM=offscreen "$bench/bench_startup" "$startup_runs"
run "slot load" "$bench/bench_loadslot" "$loadslot_rounds"

# Benchmarks that arrive with later features: run when built.
for name in patch runnerbackup previews gamesearch commit; do
    if [[ -x "$bench/bench_$name" ]]; then
        run "$name" "$bench/bench_$name"
    else
        summary+=("$(printf '%-22s %s' "$name" "missing: $bench/bench_$name is not built")")
    fi
done

echo "== summary (ratio against its floor; target; the machine's load average over a minute)"
printf '%s\n' "${summary[@]}"
if printf '%s\n' "${summary[@]}" | grep -q 'MISS'; then
    echo "some ratios miss their target"
fi
exit "$status"
