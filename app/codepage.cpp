#include "codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace codepage {

namespace {
#ifdef Q_OS_WIN
// Qt for Windows converts only Unicode without ICU: the system's own tables do code page 936.
constexpr UINT codePage = 936;

// The bytes decoded; exact: nothing when some are no GBK (the system refuses them).
std::optional<QString> systemDecode(const QByteArray &bytes, bool exact)
{
    const DWORD flags = exact ? MB_ERR_INVALID_CHARS : 0;
    const int length = MultiByteToWideChar(codePage, flags, bytes.constData(), int(bytes.size()), nullptr, 0);
    if (length <= 0)
        return exact ? std::nullopt : std::optional<QString>(QString());
    QString text(length, Qt::Uninitialized);
    MultiByteToWideChar(codePage, flags, bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t *>(text.data()),
                        length);
    return text;
}
#else
constexpr const char *codePageName = "GBK";
#endif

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
#ifdef Q_OS_WIN
    if (std::optional<QString> text = systemDecode(bytes, true))
        return *text;
    return *systemDecode(bytes, false);
#else
    QStringDecoder decoder(codePageName);
    return decoder.decode(bytes);
#endif
}

std::optional<QString> decodeExact(const QByteArray &bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
#ifdef Q_OS_WIN
    return systemDecode(bytes, true);
#else
    // Stateless: a lead byte at the end is an error, not kept for a next call.
    QStringDecoder decoder(codePageName, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
#endif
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
#ifdef Q_OS_WIN
    // No best fit: a character the code page lacks is refused, never stored as a look-alike.
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    BOOL usedDefault = FALSE;
    const int length = WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), nullptr, 0, nullptr,
                                           &usedDefault);
    if (length <= 0 || usedDefault)
        return std::nullopt;
    QByteArray bytes(length, Qt::Uninitialized);
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), bytes.data(), length, nullptr,
                        &usedDefault);
    if (usedDefault)
        return std::nullopt;
    return bytes;
#else
    QStringEncoder encoder(codePageName);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
#endif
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
