/*
 * Converts between the characters typed into the four name boxes and the 4-hex-digit codes a name
 * holds, in both directions. Letters and digits have built-in codes. Box 1 prefers a mingzi.txt
 * record over them. Boxes 2–4 ignore the table and add only "亚" as 889F. boxChanged stores a found
 * code in the shared NameCodes array, and noteForBox words what will be written. codesOf,
 * decodeName and readName read name bytes back as big-endian pairs, where a zero pair leaves a
 * position empty.
 */
#include "namecodes.h"

#include "chartable.h"

namespace namecodes {

namespace {
QString hex4(int value)
{
    // The code is zero-padded and uppercased, so 0x8260 gives "8260".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}
} // namespace

std::optional<QString> builtInCode(const QString &text)
{
    // Only one-character text can have a built-in code, so empty or longer text gets nothing.
    if (text.size() != 1)
        return std::nullopt;
    const char16_t c = text[0].unicode();
    // Each range counts up from its first code: 'C' is 0x8260 + 2 = "8262", 'a' is "8281", and '0'
    // is "824F".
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
    // In box 1 a table record overrides even a letter's built-in code, and "亚" has a code there
    // only if the table records it.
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
    // The table is read afresh only for box 1, because the other boxes never consult it.
    const QString table = position == 1 ? chartable::readTable(appDir) : QString();
    std::optional<QString> code = codeForBox(position, text, table);
    // Without a code, the position keeps the code it already held, and the note reports that code
    // as what will be written.
    if (code)
        codes[std::size_t(position - 1)] = *code;
    return code;
}

BoxNote noteForBox(const QString &text, const std::optional<QString> &ownCode, const QString &heldCode)
{
    // An empty held code is written as 0000.
    const QString written = heldCode.isEmpty() ? QStringLiteral("0000") : heldCode;
    if (text.isEmpty())
        return {QStringLiteral("空：将写入编码 %1").arg(written), false, {}};
    if (ownCode)
        return {QStringLiteral("“%1”的编码 %2").arg(text, written), false, {}};
    if (heldCode.isEmpty())
        return {QStringLiteral("没有编码，将写入 0000（空）"), true, {}};
    return {QStringLiteral("没有编码，将写入上一个字的编码 %1").arg(written), true, {}};
}

BoxNote noteForBox(int position, const QString &text, const std::optional<QString> &ownCode, const QString &heldCode,
                   const QString &tableText)
{
    BoxNote note = noteForBox(text, ownCode, heldCode);
    // Only a character without its own code gets an explanation.
    if (!note.characterWithoutCode)
        return note;
    if (position == 1) {
        note.why = QStringLiteral("汉字列表 mingzi.txt 中没有“%1”，可以用“支持汉字列表”按钮加入它的编码。").arg(text);
    } else if (chartable::lookup(tableText, text)) {
        note.why = QStringLiteral("汉字列表 mingzi.txt 只用于第1个字：第2～4个字只能用字母、数字和“亚”，"
                                       "“%1”在这里没有编码。").arg(text);
    } else {
        note.why = QStringLiteral("第2～4个字只能用字母、数字和“亚”。");
    }
    return note;
}

QString unknownCodeText(const QString &code)
{
    return u'[' + code + u']';
}

NameCodes codesOf(const QByteArray &nameBytes)
{
    NameCodes codes;
    // The loop stops at four positions or at the last whole pair, so an odd trailing byte is
    // ignored. Bytes 82 60 give "8260".
    for (int n = 0; n < positionCount && 2 * n + 1 < nameBytes.size(); ++n) {
        const int value = (uchar(nameBytes[2 * n]) << 8) | uchar(nameBytes[2 * n + 1]);
        if (value != 0)
            codes[std::size_t(n)] = hex4(value);
    }
    return codes;
}

ReadName readName(const QByteArray &nameBytes, const QString &tableText)
{
    ReadName name;
    name.codes = codesOf(nameBytes);
    const std::array<QString, positionCount> characters = decodeName(nameBytes, tableText);
    for (std::size_t n = 0; n < name.texts.size(); ++n) {
        const QString &code = name.codes[n];
        // A code without a character stays in the position, shown by the empty box's
        // placeholder: nothing typed could stand for it, and the write puts it back as it was.
        if (characters[n] != unknownCodeText(code))
            name.texts[n] = characters[n];
        // A filled box counts its read code as both its own code and the held code.
        name.notes[n] = name.texts[n].isEmpty() ? noteForBox(QString(), std::nullopt, code)
                                                : noteForBox(name.texts[n], code, code);
    }
    return name;
}

std::array<QString, positionCount> decodeName(const QByteArray &nameBytes, const QString &tableText)
{
    std::array<QString, positionCount> name;
    for (int n = 0; n < positionCount && 2 * n + 1 < nameBytes.size(); ++n) {
        const int value = (uchar(nameBytes[2 * n]) << 8) | uchar(nameBytes[2 * n + 1]);
        if (value == 0)
            continue;
        const QString code = hex4(value);
        QString character = unknownCodeText(code);
        // Characters between '9' and 'z' that are not letters have no built-in code, so the scan
        // passes over them.
        for (QChar c = u'0'; c <= u'z'; c = QChar(c.unicode() + 1)) {
            if (builtInCode(QString(c)) == code) {
                character = QString(c);
                break;
            }
        }
        if (code == u"889F")
            character = QStringLiteral("亚");
        // Only whole records are searched, and the hex digits are compared case-insensitively. The
        // last matching record wins over both "亚" and a built-in character.
        for (qsizetype i = 0; i + chartable::recordLength <= tableText.size(); i += chartable::recordLength) {
            if (tableText.mid(i + 1, chartable::codeLength).toUpper() == code)
                character = tableText.mid(i, 1);
        }
        name[std::size_t(n)] = character;
    }
    return name;
}

} // namespace namecodes
