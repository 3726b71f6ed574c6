#pragma once

#include "designtable.h"

// The file chooser's design, in twips, as the main window's.
namespace filechooserdesign {

using designtable::Area;
using designtable::Box;
using designtable::Control;

constexpr int clientWidth = 4680;
constexpr int clientHeight = 3570;

inline constexpr Area driveList{"Drive1", {120, 120, 1455, 300}};
inline constexpr Area folderList{"Dir1", {120, 600, 2295, 2400}};
inline constexpr Area fileList{"File1", {2640, 600, 1935, 2250}};
inline constexpr Box pathBox{"Text1", {120, 3120, 2775, 270}, 0};
inline constexpr Control okButton{"Command1", "确定", {3240, 3000, 1215, 375}};

// The order in which Tab moves the focus; the path box has it first.
inline constexpr const char *tabOrder[] = {pathBox.name, folderList.name, fileList.name, driveList.name, okButton.name};

} // namespace filechooserdesign
