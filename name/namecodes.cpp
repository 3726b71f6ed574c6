#include "namecodes.h"

#include "chartable.h"

namespace namecodes {

namespace {
QString hex4(int value)
{
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}
} // namespace

std::optional<QString> builtInCode(const QString &text)
{
    if (text.size() != 1)
        return std::nullopt;
    const char16_t c = text[0].unicode();
    if (c >= u'A' && c <= u'Z')
        return hex4(0x8260 + (c - u'A'));
    if (c >= u'a' && c <= u'z')
        return hex4(0x8281 + (c - u'a'));
    if (c >= u'0' && c <= u'9')
        return hex4(0x824F + (c - u'0'));
    return std::nullopt;
}

std::optional<QString> codeForBox(int position, const QString &text, const QString &tableText)
{
    std::optional<QString> code = builtInCode(text);
    if (position == 1) {
        if (std::optional<QString> recorded = chartable::lookup(tableText, text))
            code = recorded;
    } else if (text == u"亚") {
        code = QStringLiteral("889F");
    }
    return code;
}

std::optional<QString> boxChanged(NameCodes &codes, int position, const QString &text, const QString &appDir)
{
    Q_ASSERT(position >= 1 && position <= positionCount);
    const QString table = position == 1 ? chartable::readTable(appDir) : QString();
    std::optional<QString> code = codeForBox(position, text, table);
    if (code)
        codes[std::size_t(position - 1)] = *code;
    return code;
}

BoxNote noteForBox(const QString &text, const std::optional<QString> &ownCode, const QString &heldCode)
{
    const QString written = heldCode.isEmpty() ? QStringLiteral("0000") : heldCode;
    if (text.isEmpty())
        return {QStringLiteral("空：将写入编码 %1").arg(written), false};
    if (ownCode)
        return {QStringLiteral("“%1”的编码 %2").arg(text, written), false};
    if (heldCode.isEmpty())
        return {QStringLiteral("没有编码，将写入 0000（空）"), true};
    return {QStringLiteral("没有编码，将写入上一个字的编码 %1").arg(written), true};
}

std::array<QString, positionCount> decodeName(const QByteArray &nameBytes, const QString &tableText)
{
    std::array<QString, positionCount> name;
    for (int n = 0; n < positionCount && 2 * n + 1 < nameBytes.size(); ++n) {
        const int value = (uchar(nameBytes[2 * n]) << 8) | uchar(nameBytes[2 * n + 1]);
        if (value == 0)
            continue;
        const QString code = hex4(value);
        QString character = QStringLiteral("？");
        for (QChar c = u'0'; !character.isEmpty() && c <= u'z'; c = QChar(c.unicode() + 1)) {
            if (builtInCode(QString(c)) == code) {
                character = QString(c);
                break;
            }
        }
        if (code == u"889F")
            character = QStringLiteral("亚");
        for (qsizetype i = 0; i + chartable::recordLength <= tableText.size(); i += chartable::recordLength) {
            if (tableText.mid(i + 1, chartable::codeLength).toUpper() == code)
                character = tableText.mid(i, 1);
        }
        name[std::size_t(n)] = character;
    }
    return name;
}

} // namespace namecodes
