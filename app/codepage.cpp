#include "codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace codepage {

namespace {
constexpr const char *codePageName = "GBK";
}

QString decode(const QByteArray &bytes)
{
    QStringDecoder decoder(codePageName);
    return decoder.decode(bytes);
}

std::optional<QByteArray> encode(QStringView text)
{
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

} // namespace codepage
