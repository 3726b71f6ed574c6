#!/usr/bin/env bash
# Qt for Windows, built once per machine: cross-builds qtbase of the same version as the host's
# Qt tools (moc, rcc and uic run on the build machine) from Debian's own source package, with
# only what the editor needs, and installs it into the user's cache folder. Prints the install
# prefix on its last line. A prefix is used only when its build finished: it is installed under
# a temporary name and renamed into place as the last step.
#   cmake/windows/build-qt.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
toolchain="$here/mingw-w64-x86_64.cmake"

version="$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)"   # such as 6.4.2+dfsg-10
# What the editor uses of Qt: Core, Gui, Widgets and Test, the Windows and offscreen platform
# plugins, the JPEG plugin and the Windows styles. OpenGL stays on (loaded at run time on
# Windows): without it the Windows platform plugin does not compile. Debian's source has no
# tablet header, so tablet support is off. Qt's bundled libraries stand in for the system's.
options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_opengl=ON -DFEATURE_tabletevent=OFF
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF
)
tag="$(printf '%s\n' "$version" "${options[@]}" "$(cat "$toolchain")" | sha256sum | cut -c1-12)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/varnow-editor"
prefix="$cache/qt-${version%%+*}-windows-x64-$tag"

if [[ -f "$prefix/bin/qt-cmake" && -f "$prefix/.complete" ]]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache"
# The unfinished build of an earlier run goes on where it stopped (Ninja builds only what is
# missing); it is installed only when the whole build succeeds.
work="$cache/qt-${version%%+*}-windows-x64-$tag.work"
# fetch_and_configure: the source package, unpacked with Debian's patches, configured into
# $work/build.
fetch_and_configure() {
    rm -rf "$work"
    mkdir -p "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$work/apt/parts" "$work/source"

    # The source package through apt's own client, with a private configuration that adds the
    # deb-src entries of the machine's own archives: the machine's sources list is never changed.
    for list in /etc/apt/sources.list.d/*.sources; do
        [[ -e "$list" ]] || continue
        sed 's/^Types:.*/Types: deb-src/' "$list" >"$work/apt/parts/$(basename "$list")"
    done
    if [[ -f /etc/apt/sources.list ]]; then
        sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list >"$work/apt/parts/from-sources-list.list"
    fi
    : >"$work/apt/empty.list"
    apt_options=(
        -o "Dir::Etc::SourceList=$work/apt/empty.list" -o "Dir::Etc::SourceParts=$work/apt/parts"
        -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
        -o "APT::Sandbox::User=$(id -un)"
    )
    apt-get "${apt_options[@]}" update
    (cd "$work/source" && apt-get "${apt_options[@]}" source --download-only "qt6-base=$version")
    (cd "$work/source" && dpkg-source -x qt6-base_*.dsc src >/dev/null)

    cmake -S "$work/source/src" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_STAGING_PREFIX="$work/install" "${options[@]}"
}

[[ -f "$work/build/build.ninja" ]] || fetch_and_configure
cmake --build "$work/build" -j"$(nproc)"
cmake --install "$work/build"
touch "$work/install/.complete"
rm -rf "$prefix"
mv "$work/install" "$prefix"
rm -rf "$work"
echo "$prefix"
