#!/bin/sh
# Puts the editor of this folder into the desktop's menu: writes
# ~/.local/share/applications/varnow-editor.desktop naming this folder's editor and icon.
# Run it again after moving the folder.
set -eu
folder="$(cd "$(dirname "$0")" && pwd)"
menu="${XDG_DATA_HOME:-$HOME/.local/share}/applications"
mkdir -p "$menu"
# Exec quoting of desktop entries: inside double quotes, " ` $ and \ take a backslash; then
# every backslash of the value is doubled; % is written as %%.
exec_path="$(printf '%s' "$folder/varnow-editor" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')"
icon_path="$(printf '%s' "$folder/varnow-editor.png" | sed -e 's/\\/\\\\/g')"
sed -e "s|^Exec=.*|Exec=\"$(printf '%s' "$exec_path" | sed 's/[|&\\]/\\&/g')\"|" \
    -e "s|^Icon=.*|Icon=$(printf '%s' "$icon_path" | sed 's/[|&\\]/\\&/g')|" \
    "$folder/varnow-editor.desktop" >"$menu/varnow-editor.desktop"
echo "$menu/varnow-editor.desktop"
