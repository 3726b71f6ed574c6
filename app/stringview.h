#pragma once

#include <QString>
#include <string_view>

// The fixed texts of the program's tables (script pieces, game paths, file names) are
// constexpr string views, so that their lengths can be checked at compile time; this is
// how they become text.
inline QString toQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// ASCII-only tables (the game's archive paths).
inline QString toQString(std::string_view latin1)
{
    return QString::fromLatin1(latin1.data(), qsizetype(latin1.size()));
}
