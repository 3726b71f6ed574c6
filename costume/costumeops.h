#pragma once

#include "message.h"
#include "paths.h"

#include <QString>
#include <optional>

namespace costume {
class ScriptLauncher;
}

// The three operations on the game's model files. Each takes the session's values at the
// click and returns what to report: nothing on success (success stays silent).

// The costume backup: writes AppDir\fuzhuang.bat, which copies the game's model folder into
// AppDir\1 and its m2 folder into AppDir\2, and starts it.
std::optional<Message> CostumeBackup(const QString &appDir, const QString &gameExecutableText,
                                     const paths::WinePrefixes &prefixes,
                                     costume::ScriptLauncher &launcher);

// The last step of a commit for costume 1..6: writes the three one-line swap scripts, then
// starts them. The appearance must have a model stem of its own (not 42 or 43).
std::optional<Message> CostumeSwap(const QString &appDir, const QString &gameExecutableText,
                                   const paths::WinePrefixes &prefixes, int appearance,
                                   const QString &modelStem, int costume, costume::ScriptLauncher &launcher);

// Why a swap for costume 1..6 cannot copy: the backed-up files it copies from are missing
// from AppDir\1 or \2 (no costume backup was made yet). Asked before the commit writes
// anything, so a refused swap leaves the save as it was too. Nothing for costume 0, or for an
// appearance without model files of its own (the swap refuses those itself).
std::optional<Message> CostumeSwapSourceProblem(const QString &appDir, int appearance, const QString &modelStem,
                                                int costume, const QString &notDone);

// What the weapon fix wrote, for its note.
struct WeaponWrite {
    QString model;   // the .ini model file as the program names it
    int code = 0;
};

// The weapon position fix: writes the weapon's code as a 32-bit little-endian value at 0x84
// of the appearance's live .ini model file. Never creates or lengthens a model file.
std::optional<Message> WeaponFix(const QString &gameExecutableText, const paths::WinePrefixes &prefixes,
                                 int appearance, const QString &modelStem,
                                 int weapon, WeaponWrite *written = nullptr);

// Asked before the weapon fix when the appearance's live .ini model file has other names (hard
// links): the fix writes the file itself, so the other names change too. Nothing otherwise, or
// when the fix would be refused anyway.
std::optional<Message> WeaponFixQuestion(const QString &gameExecutableText, const paths::WinePrefixes &prefixes,
                                         int appearance, const QString &modelStem);

// Asked before a costume backup: when AppDir\1 or \2 already hold files, a new backup
// replaces them with the game's current model files, and after a swap those are the swapped
// ones, so the costume backed up first could never be put back. Nothing when both are empty.
std::optional<Message> CostumeBackupQuestion(const QString &appDir);

// The words of the operations on the model files.
namespace costume::texts {
// The end of a refusal: what did not happen.
inline const QString noSwapAfterCommit = QStringLiteral("不能更换服装；武将的其他修改已经写入存档");
inline const QString weaponCannotFix = QStringLiteral("不能修正武器位置");
inline const QString noModelOfItsOwn = QStringLiteral("新男、新女没有自己的模型文件，%1。");
// A script line holds its paths in double quotes, in code page 936.
inline const QString quoteInPath = QStringLiteral("路径中含有双引号（\"），无法写入复制脚本，没有复制任何文件：\n%1");
inline const QString notEncodableInPath = QStringLiteral("路径中含有 GBK 编码无法表示的字符，无法写入复制脚本，没有复制任何文件：\n%1");
inline const QString scriptUnwritable = QStringLiteral("无法写入脚本文件，没有复制任何文件：\n%1");
inline const QString scriptFolderUnwritable = QStringLiteral("%1；脚本文件无法写入，没有复制任何文件。");
inline const QString modelLinked = QStringLiteral("模型文件或它所在的文件夹是符号链接，修改器不通过链接写入游戏文件（链接可能指向游戏以外的文件），没有修改：\n%1\n链接：%2");
inline const QString modelMissing = QStringLiteral("找不到模型文件，没有修改：\n%1");
inline const QString modelNotAFile = QStringLiteral("这不是一个普通的模型文件，没有修改：\n%1");
inline const QString modelTooShort = QStringLiteral("模型文件只有 %1 字节，不足 %2 字节，不是这个武将的模型文件，没有修改：\n%3");
inline const QString modelUnwritable = QStringLiteral("模型文件无法写入（只读、是符号链接或被其他程序占用），没有修改：\n%1");
inline const QString modelWriteFailed = QStringLiteral("写入模型文件时出错：\n%1");
inline const QString swapSourcesMissing = QStringLiteral("修改器的文件夹中没有服装 %1 要复制的备份文件：\n%2\n"
                                                        "请先按“备份服装文件”按钮，把游戏的模型文件备份到修改器的文件夹 1 和 2，%3。");
inline const QString backupTitle = QStringLiteral("备份服装文件");
inline const QString weaponFixTitle = QStringLiteral("武器位置修正");
inline const QString weaponFixLinked = QStringLiteral("模型文件 %1：\n%2\n仍然修正武器位置吗？");
inline const QString backupAgain = QStringLiteral("%1 中已有服装文件的备份（%2 个文件）。\n"
                                                  "再次备份会用游戏中现在的模型文件覆盖它们。如果已经换过服装，游戏中的模型文件就是换上的服装，"
                                                  "原来的服装文件（服装1）的备份将被覆盖，以后再也无法还原。\n\n仍然要重新备份吗？");
} // namespace costume::texts
