#!/usr/bin/env bash
# deb.sh BUILD_DIR: packs the editor built in BUILD_DIR as a Debian package,
# BUILD_DIR/varnow-editor_<version>_amd64.deb, on Debian's own Qt and a CJK font from Debian:
#   /usr/lib/varnow-editor/      the program folder as an install makes it (the editor, the
#                                runner, mingzi.txt and the folders 1, 2, 3 as delivered)
#   /usr/bin/varnow-editor       a link to the editor (it finds its folder through the link)
#   /usr/share/applications/, /usr/share/icons/   the menu entry and its icon
# The program folder is not the player's to write: the editor keeps its files in
# ~/.local/share/varnow-editor, filled from the program folder on its first start.
set -euo pipefail

build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
arch="$(dpkg --print-architecture)"
package="$build/varnow-editor_${version}_$arch.deb"
stage="$build/deb"

rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr/lib/varnow-editor --strip >/dev/null
# The install puts the menu entry and the icon under its prefix, for a folder on no search
# path; the package puts them where the desktop looks, naming the editor by its link.
rm -rf "$stage/usr/lib/varnow-editor/share"
install -D -m 0644 "$here/varnow-editor.desktop" "$stage/usr/share/applications/varnow-editor.desktop"
install -D -m 0644 "$here/../../data/varnow-editor.png" "$stage/usr/share/icons/hicolor/256x256/apps/varnow-editor.png"
# The program folder is not the player's to write: this file tells the editor to keep the
# player's files in ~/.local/share/varnow-editor.
: >"$stage/usr/lib/varnow-editor/system-install"
mkdir -p "$stage/usr/bin"
ln -s ../lib/varnow-editor/varnow-editor "$stage/usr/bin/varnow-editor"

# The libraries' packages, as dpkg-shlibdeps names them (it wants a source package's control file).
shlibs="$(mktemp -d)"
trap 'rm -rf "$shlibs"' EXIT
mkdir -p "$shlibs/debian"
printf 'Source: varnow-editor\n\nPackage: varnow-editor\nArchitecture: any\n' >"$shlibs/debian/control"
depends="$(cd "$shlibs" && dpkg-shlibdeps -O "$stage/usr/lib/varnow-editor/varnow-editor" \
    "$stage/usr/lib/varnow-editor/varnow-runner" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')"
# Qt's X11 platform plugin and a CJK font are loaded at run time; Wayland's plugin where wanted.
depends="$depends, qt6-qpa-plugins, fonts-noto-cjk | fonts-arphic-uming | fonts-wqy-microhei"

mkdir -p "$stage/DEBIAN"
cat >"$stage/DEBIAN/control" <<CONTROL
Package: varnow-editor
Version: $version
Architecture: $arch
Section: games
Priority: optional
Maintainer: Varnow editor developers <varnow-editor@users.noreply.invalid>
Installed-Size: $(du -sk --exclude=DEBIAN "$stage" | cut -f1)
Depends: $depends
Recommends: qt6-wayland, qt6-translations-l10n
Description: editor for the custom officers of the game Varnow
 Changes the four custom officers in a Varnow save file (appearance, weapon,
 moveset, voice, values, name), swaps costume model files and puts the
 player's own pictures into the game's archives. The interface is Chinese.
 Its own files (lu.dat, mingzi.txt, the folders 1, 2, 3 and backup) are kept
 in ~/.local/share/varnow-editor.
CONTROL
dpkg-deb --root-owner-group -Zxz --build "$stage" "$package" >/dev/null
echo "$package"
