#!/usr/bin/env bash
# Kills the editor's commit and backup restore at random moments and at every step of their
# file work, and checks after each kill that the save is the old or the new one as a whole and
# that every kept copy the backups window would list is whole.
#   tools/killprobe.sh [build folder] [commit kills] [restore kills]
# The build folder must hold tools/varnow-killprobe (cmake --build <folder> --target varnow-killprobe);
# the aimed kills need strace. Exit code 0 when nothing was torn.
set -uo pipefail

build="${1:-build}"
commit_kills="${2:-200}"
restore_kills="${3:-60}"
probe="$build/tools/varnow-killprobe"
[[ -x "$probe" ]] || { echo "no $probe: build the target varnow-killprobe first" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$probe" prepare "$work" || exit 1

faults=0
checks=0
check() {
    checks=$((checks + 1))
    if ! "$probe" check "$work" 2>>"$work/faults"; then
        faults=$((faults + 1))
        echo "after $1" >>"$work/faults"
        # A torn save or copy would spoil every later check: start again from a fresh game.
        rm -rf "${work:?}/game" "${work:?}/app"
        "$probe" prepare "$work" || exit 1
    fi
}

# kill_at_random MODE N: N runs of the loop, each killed after 1 to 60 ms.
kill_at_random() {
    local mode="$1" n="$2" i
    for ((i = 0; i < n; i++)); do
        "$probe" "$mode" "$work" &
        local pid=$!
        sleep "0.0$(printf '%02d' $((RANDOM % 60 + 1)))"
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        check "$mode, random kill $i"
    done
}

# kill_at_each_step MODE: one operation per run, killed as it enters its k-th call of each
# kind of file work, for every k the operation reaches.
kill_at_each_step() {
    local mode="$1" call calls k
    command -v strace >/dev/null || { echo "strace missing: no aimed kills" >&2; return; }
    for call in openat write pwrite64 fsync fdatasync ftruncate rename renameat renameat2 linkat unlink unlinkat fchmod fchown; do
        calls=$(strace -f -qq -c -e trace="$call" "$probe" "$mode" "$work" 1 2>&1 >/dev/null | awk -v c="$call" '$NF == c { print $4 }')
        calls="${calls:-0}"
        for ((k = 1; k <= calls; k++)); do
            # The notice of the kill goes with the subshell's own output.
            (strace -f -qq -o /dev/null -e trace="$call" -e inject="$call:signal=KILL:when=$k" "$probe" "$mode" "$work" 1 >/dev/null 2>&1; true) 2>/dev/null
            check "$mode, killed at $call #$k"
            aimed=$((aimed + 1))
        done
    done
}

aimed=0
kill_at_random commit "$commit_kills"
kill_at_each_step commit
commit_aimed=$aimed
aimed=0
kill_at_random restore "$restore_kills"
kill_at_each_step restore
restore_aimed=$aimed

echo "commit: $commit_kills random kills, $commit_aimed aimed kills; restore: $restore_kills random kills, $restore_aimed aimed kills"
echo "$checks checks, $faults torn saves or torn copies listed"
[[ -s "$work/faults" ]] && cat "$work/faults" >&2
((faults == 0))
