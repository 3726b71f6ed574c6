#pragma once

#include "gamelayout.h"
#include "selectors.h"

#include <QtGlobal>

#include <array>
#include <cstddef>
#include <string_view>

// What the costume files are made of: the script pieces, the costume rule (which backed-up
// files a costume value copies over the stem's three live model files) and the weapon code
// table of the weapon position fix. The script text and the runner's tests take every piece
// from here, and the documented example lines are checked below at compile time.
namespace costume {

constexpr int swapScriptCount = 3;

// Script files in AppDir. The backup uses the first one too.
constexpr std::array<std::u16string_view, swapScriptCount> scriptNames = {
    u"\\fuzhuang.bat", u"\\fuzhuang2.bat", u"\\fuzhuang3.bat"};
// The live model file each swap script replaces; the weapon position fix patches the first.
constexpr std::array<std::u16string_view, swapScriptCount> targetEndings = {u".ini", u".xkm", u".xft"};
constexpr std::u16string_view iniEnding = targetEndings[0];

constexpr std::u16string_view copyCommand = u"copy ";
// The game's model folder, after GameDir: the live model files of every stem.
constexpr std::u16string_view modelFolder = gamelayout::modelFolder;
// Every file of a folder, for the command interpreter's copy.
constexpr std::u16string_view allFiles = u"*.*";

// The backup folders in AppDir: the game's model folder is kept in the first, its m2 folder
// in the second, and the costume rule takes its sources from them.
constexpr std::u16string_view modelBackup = u"\\1\\";
constexpr std::u16string_view m2Backup = u"\\2\\";

struct BackupLine {
    std::u16string_view gameFolder;   // after GameDir + modelFolder
    std::u16string_view appFolder;    // after AppDir
};
constexpr std::array<BackupLine, 2> backupLines = {{
    {u"", modelBackup},
    {gamelayout::m2Folder.substr(modelFolder.size()), m2Backup},
}};

struct CostumeRow {
    std::u16string_view sourceFolder;                              // after AppDir
    std::array<std::u16string_view, swapScriptCount> sourceEndings;   // by script
};
// Row c - 1 is costume value c. Values 2 and 4 change only the .xft against 1 and 3;
// 5 and 6 take their files from the backup of the m2 folder.
constexpr std::array costumeRule = std::to_array<CostumeRow>({
    {modelBackup, {u".ini", u".xkm", u".xft"}},
    {modelBackup, {u".ini", u".xkm", u"B.xft"}},
    {modelBackup, {u"1.ini", u"1.xkm", u"1.xft"}},
    {modelBackup, {u"1.ini", u"1.xkm", u"1B.xft"}},
    {m2Backup, {u"_M2.ini", u"_M2.xkm", u"_M2.xft"}},
    {m2Backup, {u"_M2.ini", u"_M2.xkm", u"_M2B.xft"}},
});
constexpr int costumeCount = int(costumeRule.size());   // costume values 1..6; 0 keeps the current files
// The costume selector offers exactly the values the rule has a row for.
static_assert(selectors::maximum(selectors::Costume) == costumeCount, "every costume value needs a row in the costume rule");

constexpr const CostumeRow &costumeRow(int costume) { return costumeRule.at(std::size_t(costume - 1)); }

// A costume copies from a folder the backup fills, and no two costumes copy the same files.
static_assert([] {
    for (std::size_t i = 0; i < costumeRule.size(); ++i) {
        bool backedUp = false;
        for (const BackupLine &line : backupLines)
            backedUp = backedUp || line.appFolder == costumeRule[i].sourceFolder;
        if (!backedUp)
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (costumeRule[j].sourceFolder == costumeRule[i].sourceFolder
                && costumeRule[j].sourceEndings == costumeRule[i].sourceEndings)
                return false;
        }
    }
    return true;
}(), "every costume copies its own files from a backup folder");

// The weapon position fix: the code the appearance's .ini file holds at 0x84, for every
// value of the weapon selector (0..46). Every weapon value has exactly one code.
constexpr int weaponCount = selectors::maximum(selectors::Weapon) + 1;
constexpr qint64 weaponCodeOffset = 0x84;
// The code is stored as a 32-bit little-endian value, so a reader of a 32-bit field there
// finds the code and nothing else; the file must already reach past those four bytes.
constexpr qint64 weaponFieldEnd = weaponCodeOffset + 4;

namespace detail {
struct WeaponGroup {
    unsigned char code;
    std::array<std::size_t, 11> weapons;
    std::size_t count;
};
constexpr WeaponGroup weaponGroups[] = {
    {0x53, {0, 1, 3, 5, 33, 35, 37, 38, 41, 42, 45}, 11},
    {0x54, {2, 16, 17, 23, 24, 26, 27, 28, 30, 36}, 10},
    {0x55, {4, 6, 10, 11, 13, 19, 20, 25, 43, 44}, 10},
    {0x56, {7, 12, 14, 15, 18, 21, 22, 29, 46}, 9},
    {0x57, {8, 9, 31, 32, 34}, 5},
    {0x21, {39, 40}, 2},
};
} // namespace detail

// A weapon value the selector cannot reach fails the build (an index past the table).
constexpr std::array<unsigned char, weaponCount> weaponCodes = [] {
    std::array<unsigned char, weaponCount> codes{};
    for (const detail::WeaponGroup &group : detail::weaponGroups) {
        for (std::size_t i = 0; i < group.count; ++i)
            codes.at(group.weapons.at(i)) = group.code;
    }
    return codes;
}();

// Every value has a code, and as many are listed as there are values: none is listed twice.
constexpr bool everyWeaponOnce()
{
    std::size_t listed = 0;
    for (const detail::WeaponGroup &group : detail::weaponGroups)
        listed += group.count;
    for (unsigned char code : weaponCodes) {
        if (code == 0)
            return false;
    }
    return listed == weaponCodes.size();
}
static_assert(everyWeaponOnce(), "every weapon value needs exactly one code");
static_assert(weaponCodes[0] == 0x53 && weaponCodes[8] == 0x57 && weaponCodes[39] == 0x21 && weaponCodes[40] == 0x21
              && weaponCodes[46] == 0x56);

// Length of a line from its pieces; the quote is one character.
constexpr std::size_t backupLineLength(std::size_t appDir, std::size_t gameDir, std::size_t line)
{
    const BackupLine &piece = backupLines.at(line);
    return copyCommand.size() + 1 + gameDir + modelFolder.size() + piece.gameFolder.size() + allFiles.size() + 1 + 1
           + 1 + appDir + piece.appFolder.size() + allFiles.size() + 1;
}
constexpr std::size_t swapLineLength(std::size_t appDir, std::size_t gameDir, std::size_t stem, int costume,
                                     std::size_t script)
{
    return copyCommand.size() + 1 + appDir + costumeRow(costume).sourceFolder.size() + stem
           + costumeRow(costume).sourceEndings.at(script).size() + 1 + 1 + 1 + gameDir + modelFolder.size() + stem
           + targetEndings.at(script).size() + 1;
}
// AppDir C:\T, GameDir D:\G\ and stem ab: 45 and 48 characters for the backup lines,
// 51 for the first line of costume 1 (each without its CR LF).
static_assert(backupLineLength(4, 5, 0) == 45);
static_assert(backupLineLength(4, 5, 1) == 48);
static_assert(swapLineLength(4, 5, 2, 1, 0) == 51);

} // namespace costume
