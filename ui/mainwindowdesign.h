#pragma once

#include "choosertargets.h"
#include "designtable.h"
#include "sessiontables.h"

#include <QString>
#include <array>

// The main window's design: every control's place in twips (left, top, width, height), its
// caption and its design name, which stays its object name so that tests and accessibility
// find it.
namespace mainwindowdesign {

using designtable::Box;
using designtable::Control;
using designtable::Place;
using designtable::rectOf;

constexpr int clientWidth = 10770;
constexpr int clientHeight = 9105;
constexpr int bottomRowTop = 8640;

// Labels that only show their caption.
inline constexpr Control labels[] = {
    {"Label6", "自定义存档：", {1920, 120, 1335, 255}},
    {"Label34", "地址：", {1920, 480, 735, 255}},
    {"Label35", "值：", {1920, 840, 735, 255}},
    {"Label21", "武将名字：", {8760, 2040, 1095, 255}},
    {"Label31", "注意：占用的是新女（男）的背景，大小必须为640 X 480的JPG图片，最好不要超过68.3K（新男59.5K） ↓",
     {4800, 3840, 5655, 375}},
    {"Label30", "背景图自定义：", {4800, 4320, 1575, 255}},
    {"Label32(0)", "新女：", {5280, 4800, 855, 375}},
    {"Label33(0)", "新男：", {5280, 5280, 855, 375}},
    {"Label29", "注意：使用的是新女的头像，大小必须为104 X 138的BMP头像↓", {4800, 5760, 5415, 375}},
    {"Label28", "小头像自定义：", {4680, 6000, 1335, 255}},
    {"Label32(1)", "新女：", {5280, 6480, 855, 375}},
    {"Label33(1)", "新男：", {5280, 6960, 855, 375}},
    {"Label26", "游戏执行文件路径：", {4560, 7800, 1815, 255}},
    {"Label10", "存档文件路径：", {4920, 8160, 1335, 255}},
};
// Shown in red.
inline constexpr Control reminderLabel{"Label27", "★第一次修改服装请先点击“备份服装文件”，以后不用再点★",
                                       {4800, 7320, 5775, 375}};

// The slot buttons Option1..Option4, one under the other.
constexpr Place slotButtonPlace(int slot)
{
    return {360, 240 + 360 * (slot - 1), 1215, 255};
}
inline QString slotButtonName(int slot)
{
    return QStringLiteral("Option%1").arg(slot);
}

// A selector, its value label (which shows its own name until start-up replaces it) and its
// heading, whose caption is the selector's heading from the selector table.
struct Selector {
    selectors::Selector selector;
    Place place;
    const char *valueLabel;
    Place valueLabelPlace;
    const char *heading;
    Place headingPlace;
};

inline constexpr Selector selectorDesigns[] = {
    {selectors::Appearance, {240, 2040, 4335, 255}, "Label1", {1920, 1680, 1455, 375}, "label2", {240, 1680, 1335, 255}},
    {selectors::Weapon, {4680, 360, 1815, 255}, "Label4", {4680, 720, 1335, 255}, "Label5", {4680, 120, 1335, 255}},
    {selectors::Moveset, {4680, 1320, 1815, 255}, "Label8", {4680, 1680, 1335, 255}, "Label7", {4680, 1080, 1335, 255}},
    {selectors::Voice, {4680, 2280, 1815, 255}, "Label9", {4680, 2640, 855, 255}, "Label3", {4680, 2040, 855, 255}},
    {selectors::Gender, {4680, 3240, 1815, 255}, "Label23", {4680, 3600, 855, 255}, "Label22", {4680, 3000, 855, 255}},
    {selectors::Life, {6720, 360, 1815, 255}, "Label12", {6720, 720, 855, 255}, "Label11", {6720, 120, 855, 255}},
    {selectors::Peerless, {6720, 1320, 1815, 255}, "Label15", {6720, 1680, 975, 255}, "Label13", {6720, 1080, 855, 255}},
    {selectors::Attack, {6720, 2280, 1815, 255}, "Label16", {6720, 2640, 975, 255}, "Label14", {6720, 2040, 1095, 255}},
    {selectors::Defence, {6720, 3240, 1815, 255}, "Label18", {6720, 3600, 975, 255}, "Label17", {6720, 3000, 1095, 255}},
    {selectors::Costume, {8760, 360, 1815, 255}, "Label25", {8760, 720, 1935, 375}, "Label24", {8760, 120, 855, 255}},
    {selectors::ItemSlots, {8760, 1320, 1815, 255}, "Label20", {8760, 1680, 855, 255}, "Label19", {8760, 1080, 1095, 255}},
};
static_assert(std::size(selectorDesigns) == std::size_t(selectors::count), "every selector has its place");
// The table keeps the order the window builds them in, which is not the selectors' order.
constexpr const Selector &selectorDesign(selectors::Selector selector)
{
    for (const Selector &design : selectorDesigns) {
        if (design.selector == selector)
            return design;
    }
    return selectorDesigns[0];   // not reached: every selector has its row
}
static_assert([] {
    for (int s = 1; s <= selectors::count; ++s) {
        if (selectorDesign(selectors::Selector(s)).selector != s)
            return false;
    }
    return true;
}(), "every selector has its row");
// The scroll bars HScroll1..HScroll11, numbered as the selectors.
inline QString selectorName(selectors::Selector selector)
{
    return QStringLiteral("HScroll%1").arg(int(selector));
}

// The boxes and the buttons that each do their own job, by role: the window keeps each in a member
// of its own, tests ask for it by its role.
enum class BoxRole { SavePath, GamePath, PortraitPath, BackgroundPath, ByteOffset, ByteValue, count };
enum class ButtonRole {
    ByteEdit,
    SaveBackups,
    CardExport,
    CardImport,
    CardLibrary,
    CharacterTable,
    NameWrite,
    WeaponFix,
    About,
    CostumeBackup,
    Commit,
    Exit,
    count
};

struct RoleBox {
    BoxRole role;
    Box design;
};
inline constexpr std::array<RoleBox, std::size_t(BoxRole::count)> boxes = {{
    {BoxRole::SavePath, {"Text1", {6240, 8160, 3735, 270}, 0}},
    {BoxRole::GamePath, {"Text7", {6240, 7800, 3735, 270}, 0}},
    {BoxRole::PortraitPath, {"Text9", {6000, 6000, 3855, 270}, 0}},
    {BoxRole::BackgroundPath, {"Text10", {6000, 4320, 3855, 270}, 0}},
    {BoxRole::ByteOffset, {"Text12", {2640, 480, 735, 270}, 5}},
    {BoxRole::ByteValue, {"Text11", {2640, 840, 735, 270}, 2}},
}};
static_assert(designtable::indexedBy(boxes, &RoleBox::role), "row i of the table is role i");
constexpr const Box &box(BoxRole role)
{
    return boxes[std::size_t(role)].design;
}

// The name boxes, one character each, by position.
inline constexpr std::array<Box, 4> nameBoxes = {{
    {"Text2", {8760, 2400, 375, 330}, 1},
    {"Text3", {9120, 2400, 375, 330}, 1},
    {"Text4", {9480, 2400, 375, 330}, 1},
    {"Text5", {9840, 2400, 375, 330}, 1},
}};

struct RoleButton {
    ButtonRole role;
    Control design;
};
inline constexpr std::array<RoleButton, std::size_t(ButtonRole::count)> buttons = {{
    {ButtonRole::ByteEdit, {"Command20", "确定修改", {1920, 1200, 1455, 375}}},
    // Not in the original design: it takes free space right of Command20 and moves nothing.
    {ButtonRole::SaveBackups, {"SaveBackupsButton", "存档备份…", {3480, 1200, 1035, 375}}},
    // The officer cards, in the free column above it, up to the weapon heading: the window
    // keeps its size.
    {ButtonRole::CardExport, {"CardExportButton", "导出武将…", {3480, 120, 1155, 315}}},
    {ButtonRole::CardImport, {"CardImportButton", "导入武将…", {3480, 480, 1155, 315}}},
    {ButtonRole::CardLibrary, {"CardLibraryButton", "武将库", {3480, 840, 1155, 315}}},
    {ButtonRole::CharacterTable, {"Command4", "支持汉字列表", {8760, 2760, 1575, 375}}},
    {ButtonRole::NameWrite, {"Command9", "修改名字", {8760, 3240, 1575, 375}}},
    {ButtonRole::WeaponFix, {"Command19", "武器位置修正(&W)", {1200, bottomRowTop, 1815, 375}}},
    {ButtonRole::About, {"Command14", "关于(&G)", {3120, bottomRowTop, 1575, 375}}},
    {ButtonRole::CostumeBackup, {"Command5", "备份服装文件(&B)", {4800, bottomRowTop, 2415, 375}}},
    {ButtonRole::Commit, {"Command1", "确认修改(&Q)", {7320, bottomRowTop, 1695, 375}}},
    {ButtonRole::Exit, {"Command3", "退出(&T)", {9120, bottomRowTop, 1575, 375}}},
}};
static_assert(designtable::indexedBy(buttons, &RoleButton::role), "row i of the table is role i");
constexpr const Control &button(ButtonRole role)
{
    return buttons[std::size_t(role)].design;
}

// The "…" button beside each box the file chooser serves.
struct Browse {
    ChooserTarget target;
    Control button;
};
inline constexpr std::array<Browse, chooser::pathBoxTargets> browseButtons = {{
    {ChooserTarget::GameExecutable, {"Command6", "…", {10080, 7800, 495, 255}}},
    {ChooserTarget::Save, {"Command2", "…", {10080, 8160, 495, 255}}},
    {ChooserTarget::Portrait, {"Command8", "…", {9960, 6000, 495, 255}}},
    {ChooserTarget::Background, {"Command12", "…", {9960, 4320, 495, 255}}},
}};
static_assert(designtable::indexedBy(browseButtons, &Browse::target), "row i of the table is target i");
constexpr const Control &browseButton(ChooserTarget target)
{
    return browseButtons[std::size_t(target)].button;
}

// The picture rows: a region's import button and its restore button on the same row. The
// region's kind says which box names the picture: the background box or the portrait box.
struct PictureRow {
    pictures::Region region;
    Control importButton;
    Control restoreButton;
};
inline constexpr std::array<PictureRow, pictures::regionCount> pictureRows = {{
    {pictures::Region::NewFemaleBackground, {"Command10", "确认修改背景图片", {8760, 4680, 1815, 375}},
     {"Command13", "还原背景", {6360, 4680, 1575, 375}}},
    {pictures::Region::NewMaleBackground, {"Command15", "确认修改背景图片", {8760, 5160, 1815, 375}},
     {"Command16", "还原背景", {6360, 5160, 1575, 375}}},
    {pictures::Region::NewFemalePortrait, {"Command7", "确认修改头像", {8760, 6360, 1815, 375}},
     {"Command11", "还原头像", {6360, 6360, 1575, 375}}},
    {pictures::Region::NewMalePortrait, {"Command18", "确认修改头像", {8760, 6840, 1815, 375}},
     {"Command17", "还原头像", {6360, 6840, 1575, 375}}},
}};
static_assert(designtable::indexedBy(pictureRows, &PictureRow::region), "every picture region needs its row of buttons, and row i is region i");

// The preview picture of each appearance, all in one place (the first one 120 twips further left).
constexpr Place previewPlace(int appearance)
{
    return {appearance == 0 ? 120 : 240, 2400, 4320, 6180};
}

// The order in which Tab moves the focus, by design name; labels and pictures take none. The
// save backups button and the card buttons, which the original design lacks, come last.
inline constexpr const char *tabOrder[] = {
    "Command1", "HScroll1", "HScroll2", "HScroll3", "Option1", "Option2", "Option3", "Option4", "Text1",
    "Command2", "Command3", "HScroll4", "HScroll5", "HScroll6", "HScroll7", "HScroll8", "HScroll9", "Text2",
    "Text3", "Text4", "Text5", "Command4", "HScroll10", "Command5", "Text7", "HScroll11", "Command6",
    "Command7", "Text9", "Command8", "Command9", "Command10", "Command11", "Text10", "Command12", "Command13",
    "Command14", "Command15", "Command16", "Command17", "Command18", "Command19", "Text11", "Text12",
    "Command20", "SaveBackupsButton", "CardExportButton", "CardImportButton", "CardLibraryButton",
};

// The two etched lines across the right half, above the path boxes and the bottom row.
inline constexpr std::array<int, 2> separatorTops = {7680, 8520};
constexpr int separatorLeft = 4560;
constexpr int separatorRight = 10800;

} // namespace mainwindowdesign
