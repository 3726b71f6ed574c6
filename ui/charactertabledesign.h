#pragma once

#include "nametable.h"
#include "designtable.h"

// The character table's design, in twips, as the main window's.
namespace charactertabledesign {

using designtable::Area;
using designtable::Box;
using designtable::Control;

constexpr int clientWidth = 5295;
constexpr int clientHeight = 3735;

inline constexpr Area list{"Text1", {120, 120, 5055, 2655}};
// The labels keep the toolkit's own alignment: no word wrap, centred from top to bottom.
inline constexpr Control characterLabel{"Label1", "字：", {120, 3000, 1095, 255}};
inline constexpr Box characterBox{"Text3", {1200, 3000, 255, 270}, 1};
inline constexpr Control codeLabel{"Label2", "16进制值：", {120, 3360, 1095, 255}};
inline constexpr Box codeBox{"Text2", {1200, 3360, 975, 270}, nametable::codeLength};
inline constexpr Control addButton{"Command2", "确认添加(&Q)", {2640, 3240, 1215, 375}};
inline constexpr Control exitButton{"Command1", "退出(&T)", {3960, 3240, 1215, 375}};

// The order in which Tab moves the focus; the list has it first.
inline constexpr const char *tabOrder[] = {list.name, exitButton.name, codeBox.name, characterBox.name, addButton.name};

} // namespace charactertabledesign
