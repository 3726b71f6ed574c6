#!/usr/bin/env bash
# Prepares a Debian 12 machine, builds the editor (Release, into build/) and then either
#   bash setup.sh run    creates the demo game on first use and starts the editor, or
#   bash setup.sh test   runs the test suite, then the suite again under the sanitizers and a
#                        short fuzz run (the exit code is the tests' result).
# Safe to run again: installed packages are skipped and the build is incremental.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"

mode="${1:-}"
if [[ "$mode" != run && "$mode" != test ]]; then
    echo "usage: bash setup.sh run|test" >&2
    exit 2
fi

# Qt's CMake files need the OpenGL/EGL headers; the CJK fonts give the editor's
# Chinese text its faces; Qt's Chinese catalogue gives the standard buttons Chinese words.
packages=(
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    cmake g++ make
    libgl-dev libglx-dev libegl-dev
    fonts-noto-cjk fonts-arphic-ukai fonts-arphic-uming fonts-arphic-gbsn00lp fonts-arphic-gkai00mp
)
# The test run also fuzzes, with clang's libFuzzer.
if [[ "$mode" == test ]]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} > 0)); then
    echo "Installing: ${missing[*]}"
    as_root=()
    if [[ "$(id -u)" -ne 0 ]]; then
        if ! command -v sudo >/dev/null; then
            echo "These packages are missing and sudo is not available: ${missing[*]}" >&2
            exit 1
        fi
        as_root=(sudo)
    fi
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Qt wants a UTF-8 locale; a bare machine often has none set.
export LANG="${LANG:-C.UTF-8}"

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
if [[ "$mode" == run ]]; then
    # Running needs only the editor, its script runner and the demo game.
    cmake --build build -j"$(nproc)" --target editor_run_deps
else
    cmake --build build -j"$(nproc)"
fi

case "$mode" in
run)
    build/tools/varnow-demo build/editor
    if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
        echo "No display found (DISPLAY/WAYLAND_DISPLAY unset); the editor needs one." >&2
    fi
    exec build/editor/varnow-editor
    ;;
test)
    ctest --test-dir build --output-on-failure

    # Bad input and memory faults: the whole suite again, built with AddressSanitizer and
    # UndefinedBehaviorSanitizer (any finding fails its test), then a short run of every
    # fuzz target from its seed inputs (tools/fuzz.sh; a finding fails the command).
    echo "== Test suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-sanitize/)"
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DEDITOR_SANITIZE=ON -DEDITOR_BUILD_BENCH=OFF
    cmake --build build-sanitize -j"$(nproc)"
    ctest --test-dir build-sanitize --output-on-failure
    echo "== Fuzzing, 10 seconds per target (build-fuzz/)"
    tools/fuzz.sh -t 10 -j"$(nproc)"
    ;;
esac
