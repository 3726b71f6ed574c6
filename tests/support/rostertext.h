#pragma once

#include "roster.h"

#include <QList>
#include <QString>

// A roster as a player writes roster.txt: "name<TAB>stem" lines with CR LF.
inline QString rosterText(const QList<Officer> &roster)
{
    QString text;
    for (const Officer &officer : roster)
        text += officer.displayName + u'\t' + officer.modelStem + QStringLiteral("\r\n");
    return text;
}
