#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (into build-fuzz/) and runs each of them.
#   tools/fuzz.sh [-t SECONDS | -r RUNS] [-j JOBS] [-b BUILD] [TARGET...]
# Every target runs for SECONDS (default 10) or RUNS executions, starting from its seed
# inputs in fuzz/corpus/<target> (never written to; new inputs go to BUILD/corpus/).
# JOBS targets build and run at the same time (one per core: each fuzzer uses one).
# -b BUILD uses a build folder already configured with clang and EDITOR_FUZZ=ON (such as
# the one `bash setup.sh test` makes) instead of configuring build-fuzz/.
# A finding stops that target and leaves its input in BUILD/findings/; the script then
# exits with 1. Prints one line of figures per target.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

seconds=10
runs=
jobs=2
build=
while getopts "t:r:j:b:" option; do
    case "$option" in
    t) seconds="$OPTARG" ;;
    r) runs="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    b) build="$OPTARG" ;;
    *) echo "usage: tools/fuzz.sh [-t SECONDS | -r RUNS] [-j JOBS] [-b BUILD] [TARGET...]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

export LANG="${LANG:-C.UTF-8}"
if [[ -z "$build" ]]; then
    build=build-fuzz
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        -DEDITOR_FUZZ=ON -DEDITOR_BUILD_TESTS=OFF -DEDITOR_BUILD_BENCH=OFF >/dev/null
fi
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
# fuzz_one <target>: runs one target and leaves its line of figures in its log folder.
fuzz_one() {
    local target="$1"
    local corpus="$build/corpus/$target"
    local findings="$build/findings/$target"
    local log="$build/logs/$target.log"
    mkdir -p "$corpus" "$findings" "$(dirname "$log")"
    local start result
    start=$(date +%s%N)
    if "$build/fuzz/fuzz_$target" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$findings/" "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
        result=ok
    else
        result="FINDING (see $log)"
    fi
    local elapsed_ms=$((($(date +%s%N) - start) / 1000000))
    local executions per_second
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    per_second=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    printf '%-14s %12s %10s %5d.%03d  %s\n' "$target" "${executions:-?}" "${per_second:-?}" \
        $((elapsed_ms / 1000)) $((elapsed_ms % 1000)) "$result" >"$log.result"
}

# JOBS targets at a time; the lines come out in the targets' order.
running=0
for target in "${targets[@]}"; do
    rm -f "$build/logs/$target.log.result"
    fuzz_one "$target" &
    running=$((running + 1))
    if ((running >= jobs)); then
        wait -n || true
        running=$((running - 1))
    fi
done
wait

failed=0
printf '%-14s %12s %10s %9s  %s\n' target executions exec/s seconds result
for target in "${targets[@]}"; do
    line=$(cat "$build/logs/$target.log.result" 2>/dev/null || printf '%-14s did not run\n' "$target")
    echo "$line"
    if [[ "$line" != *" ok" ]]; then
        failed=1
        grep -v '^#\|^INFO' "$build/logs/$target.log" 2>/dev/null | head -40 >&2
    fi
done
exit "$failed"
