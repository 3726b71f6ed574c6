#!/usr/bin/env bash
# Prepares a Debian 12 machine, builds the editor (Release, into build/) and then either
#   bash setup.sh run      creates the demo game on first use and starts the editor, or
#   bash setup.sh test     builds and runs every test under the sanitizers, then a short fuzz
#                          run (the exit code is the tests' result), or
#   bash setup.sh windows  cross-builds the editor for 64-bit Windows (into build-windows/),
#                          packs its zip and runs every test under Wine (the exit code is the
#                          tests' result). Qt for Windows is built once per machine and kept.
#   bash setup.sh linux-portable
#                          packs the Linux downloads from the player's build (build/): the
#                          portable folder varnow-editor-<version>-linux-x86_64.tar.gz and the
#                          Debian package varnow-editor_<version>_amd64.deb, or
#   bash setup.sh bare-check
#                          packs both and tries them on a bare Debian root (cmake/linux/
#                          bare-check.sh: needs root and the Debian mirror; exit code 3 when
#                          it cannot run there).
# Safe to run again: installed packages are skipped and the build is incremental.
#
# The test run builds the project twice, once per compiler, so that each one's warnings are
# seen: the program with g++ in Release as a player's build is made (build/), and everything
# with clang under AddressSanitizer and UndefinedBehaviorSanitizer with libFuzzer's coverage
# (build-check/), one build that serves both the test suite and the fuzz targets. The
# benchmarks are left to bench/report.sh.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"

mode="${1:-}"
if [[ "$mode" != run && "$mode" != test && "$mode" != windows && "$mode" != linux-portable && "$mode" != bare-check ]]; then
    echo "usage: bash setup.sh run|test|windows|linux-portable|bare-check" >&2
    exit 2
fi

# Qt's CMake files need the OpenGL/EGL headers; Qt's Chinese catalogue gives the standard
# buttons Chinese words (it is copied beside the editor when the build is configured).
build_packages=(
    qt6-base-dev qt6-base-dev-tools qt6-translations-l10n
    cmake g++ make ninja-build
    libgl-dev libglx-dev libegl-dev
)
# The test run also builds with clang, for its sanitizers and libFuzzer.
if [[ "$mode" == test ]]; then
    build_packages+=(clang libclang-rt-14-dev)
fi
# The Windows build: the MinGW-w64 compilers, the tools to fetch and unpack Qt's source
# package, and Wine (on a virtual display) to run what was built.
if [[ "$mode" == windows ]]; then
    build_packages+=(g++-mingw-w64-x86-64-posix dpkg-dev wine wine64 xvfb xauth nsis xdotool imagemagick)
fi
# The Linux downloads carry Qt's Wayland plugins and get relative run paths (patchelf);
# dpkg-shlibdeps names the package's dependencies. The bare check builds a Debian root and
# drives the editor on a virtual display.
if [[ "$mode" == linux-portable || "$mode" == bare-check ]]; then
    build_packages+=(qt6-wayland patchelf dpkg-dev)
fi
if [[ "$mode" == bare-check ]]; then
    build_packages+=(debootstrap xvfb xdotool imagemagick)
fi
# The CJK fonts give the editor's Chinese text its faces: needed to run, not to build.
font_packages=(fonts-noto-cjk fonts-arphic-ukai fonts-arphic-uming fonts-arphic-gbsn00lp fonts-arphic-gkai00mp)

as_root=()
if [[ "$(id -u)" -ne 0 ]]; then
    as_root=(sudo)
fi
apt_updated=0

# install_missing PACKAGE...: installs those of the packages that are not installed yet.
install_missing() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    ((${#missing[@]} > 0)) || return 0
    echo "Installing: ${missing[*]}"
    if ((${#as_root[@]} > 0)) && ! command -v sudo >/dev/null; then
        echo "These packages are missing and sudo is not available: ${missing[*]}" >&2
        return 1
    fi
    if ((apt_updated == 0)); then
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
        apt_updated=1
    fi
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

install_missing "${build_packages[@]}"

# The test run installs the fonts while it builds (installing is mostly waiting on the disk)
# and waits for them before the tests run; it does so only where no password can be asked.
fonts_pid=
fonts_log=
if [[ "$mode" != run ]] && { ((${#as_root[@]} == 0)) || sudo -n true 2>/dev/null; }; then
    fonts_log="$(mktemp)"
    install_missing "${font_packages[@]}" >"$fonts_log" 2>&1 &
    fonts_pid=$!
else
    install_missing "${font_packages[@]}"
fi

# wait_for_fonts: the background font installation has ended; its output is shown.
wait_for_fonts() {
    [[ -n "$fonts_pid" ]] || return 0
    local status=0
    wait "$fonts_pid" || status=$?
    cat "$fonts_log"
    rm -f "$fonts_log"
    if ((status != 0)); then
        echo "Installing the fonts failed." >&2
        exit 1
    fi
}

# Qt wants a UTF-8 locale; a bare machine often has none set.
export LANG="${LANG:-C.UTF-8}"

jobs="$(nproc)"

# Both build folders use Ninja, and compile each library's files together (a unity build:
# the Qt headers are read once per group of files, not once per file). A folder first configured with another generator gets a fresh
# configuration: only CMake's cache goes, never the folder (build/editor holds the player's
# files).
configure() {
    local dir="$1"
    shift
    if [[ -f "$dir/CMakeCache.txt" ]] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$dir/CMakeCache.txt"; then
        rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
    cmake -S . -B "$dir" -G Ninja "$@"
}

# A warning fails the test builds (CI), never a player's build: the option is set either way,
# since the build folder is shared and keeps what the last configure set.
if [[ "$mode" == windows ]]; then
    :   # built below, into build-windows/
elif [[ "$mode" == run ]]; then
    configure build -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DEDITOR_WERROR=OFF
    # Running needs only the editor, its script runner and the demo game.
    cmake --build build -j"$jobs" --target editor_run_deps
else
    # The program as a player's build makes it, every warning of g++ an error. The tests are
    # built and run once, below, under the sanitizers.
    configure build -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DEDITOR_BUILD_TESTS=OFF \
        -DEDITOR_BUILD_BENCH=OFF -DEDITOR_WERROR=ON
    cmake --build build -j"$jobs"
fi

case "$mode" in
linux-portable | bare-check)
    folder="$(bash cmake/linux/portable.sh build | tail -n 1)"
    package="$(bash cmake/linux/deb.sh build | tail -n 1)"
    ls -l "$folder" "$package"
    wait_for_fonts
    if [[ "$mode" == bare-check ]]; then
        bash cmake/linux/bare-check.sh --demo build/tools/varnow-demo --deb "$package" "$folder" build/bare-check
    fi
    ;;
run)
    build/tools/varnow-demo build/editor
    if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
        echo "No display found (DISPLAY/WAYLAND_DISPLAY unset); the editor needs one." >&2
    fi
    exec build/editor/varnow-editor
    ;;
test)
    # The test suite, built by clang with AddressSanitizer and UndefinedBehaviorSanitizer (any
    # finding fails its test), then a short run of every fuzz target from its seed inputs
    # (tools/fuzz.sh; a finding fails the command). One build serves both: the libraries carry
    # the fuzzer's coverage, the tests only the sanitizers. Line tables are enough debug
    # information for the sanitizers' reports. Warnings fail both builds: each compiler finds
    # some the other does not. The tests are independent of each other (each works in its own
    # temporary folder), so they run side by side.
    echo "== Test suite under AddressSanitizer and UndefinedBehaviorSanitizer, clang (build-check/)"
    configure build-check -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
        -DCMAKE_UNITY_BUILD=ON -DEDITOR_SANITIZE=ON -DEDITOR_FUZZ=ON -DEDITOR_BUILD_BENCH=OFF -DEDITOR_WERROR=ON
    cmake --build build-check -j"$jobs"
    wait_for_fonts
    ctest --test-dir build-check --output-on-failure -j"$jobs"
    echo "== Fuzzing, 10 seconds per target, $jobs at a time (build-check/)"
    tools/fuzz.sh -b build-check -t 10 -j"$jobs"
    ;;
windows)
    echo "== Qt for Windows (built once per machine, then reused)"
    qt_prefix="$(cmake/windows/build-qt.sh | tail -n 1)"
    echo "== The editor for Windows, every warning of MinGW-w64 g++ an error (build-windows/)"
    # qt-cmake adds the Qt prefix to the search; the toolchain file is named again, so that
    # this clone's copy is used whichever clone built Qt.
    "$qt_prefix/bin/qt-cmake" -S . -B build-windows -G Ninja \
        -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/cmake/windows/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DEDITOR_BUILD_BENCH=OFF -DEDITOR_WERROR=ON \
        -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/cmake/windows/wine-run.sh;--prefix;$PWD/build-windows/wine"
    cmake --build build-windows -j"$jobs"
    (cd build-windows && cpack -G ZIP >/dev/null)
    setup_exe="$(bash cmake/windows/installer.sh build-windows | tail -n 1)"
    ls -l build-windows/varnow-editor-*-windows-x64.zip "$setup_exe"
    wait_for_fonts
    echo "== Test suite under Wine (build-windows/)"
    cmake/windows/wine-run.sh --prefix build-windows/wine --prepare
    ctest --test-dir build-windows --output-on-failure -j"$jobs"
    echo "== The installer under Wine: install, start, update keeping the player's files, uninstall"
    DEMO=build-windows/tools/varnow-demo.exe SHOT_DIR=build-windows bash cmake/windows/installer-check.sh "$setup_exe"
    ;;
esac
