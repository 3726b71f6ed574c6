#pragma once

#include "message.h"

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
                                     costume::ScriptLauncher &launcher);

// The last step of a commit for costume 1..6: writes the three one-line swap scripts, then
// starts them. The appearance must have a model stem of its own (not 42 or 43).
std::optional<Message> CostumeSwap(const QString &appDir, const QString &gameExecutableText, int appearance,
                                   const QString &modelStem, int costume, costume::ScriptLauncher &launcher);

// What the weapon fix wrote, for its note.
struct WeaponWrite {
    QString model;   // the .ini model file as the program names it
    int code = 0;
};

// The weapon position fix: writes the weapon's code as a 32-bit little-endian value at 0x84
// of the appearance's live .ini model file. Never creates or lengthens a model file.
std::optional<Message> WeaponFix(const QString &gameExecutableText, int appearance, const QString &modelStem,
                                 int weapon, WeaponWrite *written = nullptr);

// Asked before a costume backup: when AppDir\1 or \2 already hold files, a new backup
// replaces them with the game's current model files, and after a swap those are the swapped
// ones, so the costume backed up first could never be put back. Nothing when both are empty.
std::optional<Message> CostumeBackupQuestion(const QString &appDir);
