#!/usr/bin/env bash
# portable.sh BUILD_DIR: packs the editor built in BUILD_DIR as a folder that runs where it is
# unpacked, on any x86-64 Linux with glibc, as BUILD_DIR/varnow-editor-<version>-linux-x86_64.tar.gz.
#
# The folder carries the Qt libraries and plugins the editor loads and every library they
# need beyond the C and C++ runtimes, which each system has (and must keep its own: the
# graphics drivers it loads are built against them). The executables and libraries find the
# carried ones by a run path relative to their own place ($ORIGIN), and qt.conf points Qt at
# the carried plugins: nothing is set in the environment, so programs the editor starts (the
# copy runner, and through it the game's files) see the player's own.
set -euo pipefail

build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="varnow-editor-$version-linux-x86_64"
stage="$build/portable"
folder="$stage/$name"
qt_plugins="$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)"

# The plugins the editor loads: the X11 and Wayland platforms (with Wayland's window shell and
# decorations), JPEG (BMP is built into Qt), and the input methods (the compose key and IBus,
# through which players type Chinese names).
plugins=(
    platforms/libqxcb.so
    platforms/libqwayland-generic.so
    wayland-shell-integration/libxdg-shell.so
    wayland-decoration-client/libbradient.so
    imageformats/libqjpeg.so
    platforminputcontexts/libcomposeplatforminputcontextplugin.so
    platforminputcontexts/libibusplatforminputcontextplugin.so
)
# What the folder takes from the system: glibc and the C++ runtime.
system_libraries='^(linux-vdso\.so|ld-linux-x86-64\.so|libc\.so|libm\.so|libdl\.so|libpthread\.so|librt\.so|libresolv\.so|libutil\.so|libstdc\+\+\.so|libgcc_s\.so)'

rm -rf "$stage"
mkdir -p "$stage"
cmake --install "$build" --prefix "$folder" --strip >/dev/null
# The install's desktop entry names the staging folder; the folder's own is written below.
rm -rf "$folder/share/applications"

mkdir -p "$folder/lib" "$folder/plugins" "$folder/fonts" "$folder/licenses"
for plugin in "${plugins[@]}"; do
    if [[ ! -f "$qt_plugins/$plugin" ]]; then
        echo "Qt plugin missing: $qt_plugins/$plugin (Debian: qt6-qpa-plugins, qt6-wayland, qt6-image-formats-plugins)" >&2
        exit 1
    fi
    mkdir -p "$folder/plugins/$(dirname "$plugin")"
    cp "$qt_plugins/$plugin" "$folder/plugins/$plugin"
done

# Every library the executables and plugins need, by ldd's closure on this system.
binaries=("$folder/varnow-editor" "$folder/varnow-runner")
for plugin in "${plugins[@]}"; do binaries+=("$folder/plugins/$plugin"); done
ldd "${binaries[@]}" | awk '$2 == "=>" && $3 ~ /^\// { print $1, $3 }' | sort -u | while read -r soname path; do
    [[ "$soname" =~ $system_libraries ]] && continue
    cp -L "$path" "$folder/lib/$soname"
    # The Debian package's copyright file (its licence) for each carried library.
    package="$(dpkg -S "$(readlink -f "$path")" 2>/dev/null | head -n1 | cut -d: -f1)" || true
    if [[ -n "$package" && -f "/usr/share/doc/$package/copyright" ]]; then
        cp "/usr/share/doc/$package/copyright" "$folder/licenses/$package.copyright"
    fi
done
chmod 0644 "$folder/lib/"*
patchelf --set-rpath '$ORIGIN/lib' "$folder/varnow-editor" "$folder/varnow-runner"
for library in "$folder/lib/"*; do patchelf --set-rpath '$ORIGIN' "$library"; done
for plugin in "${plugins[@]}"; do patchelf --set-rpath '$ORIGIN/../../lib' "$folder/plugins/$plugin"; done

# Nothing of the folder may come from this build machine's Qt or from elsewhere on it.
if missing="$(cd "$folder" && ldd varnow-editor varnow-runner lib/* plugins/*/* | grep 'not found')"; then
    echo "Libraries the folder lacks:" >&2
    echo "$missing" >&2
    exit 1
fi

cp "$here/qt.conf" "$folder/qt.conf"

# One free CJK typeface, for systems without one: WenQuanYi Micro Hei (5 MB) covers every
# character of code page 936 and the Latin letters and digits beside them (a CJK-only fallback
# face leaves "自建武将1" without its digit where the system has no other font). It is taken
# from Debian's package without installing it.
fontdir="$(mktemp -d)"
trap 'rm -rf "$fontdir"' EXIT
# A machine whose package lists were never fetched knows no package yet: they are fetched once.
if ! (cd "$fontdir" && apt-get download fonts-wqy-microhei >/dev/null 2>&1); then
    apt-get update >/dev/null
    (cd "$fontdir" && apt-get download fonts-wqy-microhei >/dev/null 2>&1)
fi
dpkg -x "$fontdir"/fonts-wqy-microhei_*.deb "$fontdir/root"
cp "$fontdir/root/usr/share/fonts/truetype/wqy/wqy-microhei.ttc" "$folder/fonts/"
cp "$fontdir/root/usr/share/doc/fonts-wqy-microhei/copyright" "$folder/fonts/wqy-microhei.copyright"
cp /usr/share/common-licenses/Apache-2.0 "$folder/fonts/Apache-2.0.txt"
cp /usr/share/common-licenses/GPL-3 "$folder/fonts/GPL-3.txt"
cp /usr/share/common-licenses/LGPL-3 "$folder/licenses/LGPL-3.txt"

# The menu entry and its icon: the folder's place is known only once it is unpacked, so the
# entry names the executable by its PATH name and add-to-menu.sh writes the player's own copy.
cp "$folder/share/icons/hicolor/256x256/apps/varnow-editor.png" "$folder/varnow-editor.png"
rm -rf "$folder/share"
cp "$here/varnow-editor.desktop" "$here/add-to-menu.sh" "$folder/"
cp "$here/README-linux.txt" "$folder/README.txt"
chmod 0755 "$folder/add-to-menu.sh"

tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner -czf "$build/$name.tar.gz" "$name"
echo "$build/$name.tar.gz"
