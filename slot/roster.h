#pragma once

#include <QList>
#include <QString>

// The game's 42 stock officers. Row i is officer i everywhere: appearance i, weapon i,
// moveset i and voice i.
struct Officer {
    QString displayName;
    QString modelStem;   // names the officer's model files: stem + ".ini", ".xkm", ".xft"
};

// The roster in use: the built-in one, or the player's (see rosterfile.h).
const QList<Officer> &OfficerRoster();
const QList<Officer> &builtInRoster();
// Start-up sets the roster in use; the window reads it from then on.
void setOfficerRoster(const QList<Officer> &roster);

constexpr int rosterSize = 42;
