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

void boxChanged(NameCodes &codes, int position, const QString &text, const QString &appDir)
{
    Q_ASSERT(position >= 1 && position <= positionCount);
    const QString table = position == 1 ? chartable::readTable(appDir) : QString();
    if (std::optional<QString> code = codeForBox(position, text, table))
        codes[position - 1] = *code;
}

} // namespace namecodes
