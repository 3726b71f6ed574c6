#pragma once

#include <QList>
#include <QString>

// The game's 42 stock officers. Row i is officer i everywhere: appearance i, weapon i,
// moveset i and voice i. Read once from the compiled-in table.
struct Officer {
    QString displayName;
    QString modelStem;   // names the officer's model files: stem + ".ini", ".xkm", ".xft"
};

const QList<Officer> &OfficerRoster();

constexpr int rosterSize = 42;
