#pragma once

#include <QStringView>

// Hexadecimal text to a number. Every character holds a place: one that is no hex
// digit counts as 0, so "1G" is 16 and "0x10" is 16. The empty text gives 0.
int HexToInt(QStringView text);
