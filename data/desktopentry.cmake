# Writes DEST/share/applications/varnow-editor.desktop for a program folder installed at
# PREFIX. The entry names the executable and the icon by their absolute paths, because a
# portable program folder is on no search path.

# Exec quoting of desktop entries: inside double quotes, " ` $ and \ take a backslash; then
# the whole value is a string in which every backslash is doubled; % is written as %%.
set(exec "${PREFIX}/varnow-editor")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(exec "\"${exec}\"")
string(REPLACE "\\" "\\\\" exec "${exec}")

set(icon "${PREFIX}/share/icons/hicolor/256x256/apps/varnow-editor.png")
string(REPLACE "\\" "\\\\" icon "${icon}")

set(entry "${DEST}/share/applications/varnow-editor.desktop")
message(STATUS "Installing: ${entry}")
file(WRITE "${entry}" "[Desktop Entry]
Type=Application
Version=1.0
Name=Varnow自建武将修改器
Comment=Varnow自建武将修改器4.2DOZ版
Exec=${exec}
Icon=${icon}
Terminal=false
Categories=Game;Utility;
")
