#include "codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace codepage {

namespace {
constexpr const char *codePageName = "GBK";

// Code page 936 is ASCII below 0x80. Plain ASCII text (most paths) needs no converter, and
// leaving the converter unloaded saves start-up time and memory.
bool isAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}
} // namespace

QString decode(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(codePageName);
    return decoder.decode(bytes);
}

std::optional<QString> decodeExact(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    // Stateless: a lead byte at the end is an error, not kept for a next call.
    QStringDecoder decoder(codePageName, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> encode(QStringView text)
{
    if (isAscii(text))
        return text.toLatin1();
    // Code page 936 holds nothing beyond the Basic Multilingual Plane, and the converter drops
    // a lone surrogate (half a character, as a length-limited box leaves of an emoji) without
    // reporting it: the text would be stored without that character.
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); }))
        return std::nullopt;
    QStringEncoder encoder(codePageName);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

QByteArray firstLine(const QByteArray &bytes)
{
    // In GBK neither byte of a two-byte character is below 0x40, so CR and LF are always line ends.
    qsizetype end = 0;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
        ++end;
    return bytes.left(end);
}

QStringList lines(const QString &text)
{
    QStringList result;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        result.append(text.sliced(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        result.append(text.sliced(start));
    return result;
}

} // namespace codepage
