#pragma once

#include <QIcon>

// The program's icon, drawn at start: the character 将 on a dark red tile.
QIcon appIcon();
