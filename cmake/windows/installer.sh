#!/usr/bin/env bash
# installer.sh BUILD_DIR: makes the Windows installer BUILD_DIR/varnow-editor-<version>-setup.exe
# with Debian's makensis from the program folder that the Windows build installs (the same
# files as the zip). installer.nsi says what it installs, keeps and asks.
set -euo pipefail

build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
stage="$build/installer/varnow-editor"
setup="$build/varnow-editor-$version-setup.exe"

rm -rf "$build/installer"
cmake --install "$build" --prefix "$stage" --strip >/dev/null
makensis -V2 -DVERSION="$version" -DSOURCE="$stage" -DOUTFILE="$setup" "$here/installer.nsi" >&2
echo "$setup"
