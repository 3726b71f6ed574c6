#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (into build-fuzz/) and runs each of them.
#   tools/fuzz.sh [-t SECONDS | -r RUNS] [-j JOBS] [TARGET...]
# Every target runs for SECONDS (default 10) or RUNS executions, starting from its seed
# inputs in fuzz/corpus/<target> (never written to; new inputs go to build-fuzz/corpus/).
# A finding stops that target and leaves its input in build-fuzz/findings/; the script then
# exits with 1. Prints one line of figures per target.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=10
runs=
jobs=2
while getopts "t:r:j:" option; do
    case "$option" in
    t) seconds="$OPTARG" ;;
    r) runs="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    *) echo "usage: tools/fuzz.sh [-t SECONDS | -r RUNS] [-j JOBS] [TARGET...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

build=build-fuzz
export LANG="${LANG:-C.UTF-8}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DEDITOR_FUZZ=ON -DEDITOR_BUILD_TESTS=OFF -DEDITOR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$jobs" --target fuzz_all

targets=("$@")
if ((${#targets[@]} == 0)); then
    mapfile -t targets <"$build/fuzz/targets.txt"
fi

if [[ -n "$runs" ]]; then
    limit=(-runs="$runs")
else
    limit=(-max_total_time="$seconds")
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
failed=0
printf '%-14s %12s %10s %9s  %s\n' target executions exec/s seconds result
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    findings="$build/findings/$target"
    log="$build/logs/$target.log"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    start=$(date +%s%N)
    if "$build/fuzz/fuzz_$target" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
        result=ok
    else
        result="FINDING (see $log)"
        failed=1
    fi
    elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    printf '%-14s %12s %10s %5d.%03d  %s\n' "$target" "${executions:-?}" "${per_second:-?}" \
        $((elapsed_ms / 1000)) $((elapsed_ms % 1000)) "$result"
    if [[ "$result" != ok ]]; then
        grep -v '^#\|^INFO' "$log" | head -40 >&2
    fi
done
exit "$failed"
