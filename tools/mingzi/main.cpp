// Builds the delivered character table: for every hanzi of GB2312, the Shift JIS code under
// which the game shows that character. A character Shift JIS holds itself takes its own code
// (岩 stays 岩, never 巌); only a character Shift JIS lacks takes its Japanese or traditional
// form (亚 → 亜, 赵 → 趙). Codes come from JIS X 0208 only: the extension rows of some
// Shift JIS variants may be missing from the game's font.
//
// usage: mingzi_gen <output mingzi.txt>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>

#include <optional>

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

// GB2312's hanzi in code order: rows B0..F7, columns A1..FE, less D7FA..D7FE which are unassigned.
QStringList gb2312Hanzi()
{
    QStringDecoder gbk("GBK");
    QStringList characters;
    for (int high = 0xB0; high <= 0xF7; ++high) {
        for (int low = 0xA1; low <= 0xFE; ++low) {
            if (high == 0xD7 && low >= 0xFA)
                continue;
            const char bytes[2] = {char(high), char(low)};
            characters.append(gbk.decode(QByteArrayView(bytes, 2)));
        }
    }
    return characters;
}

// Converts one character per line with an opencc configuration; one character a line keeps
// phrase rules out of it. The result has one line per input line.
std::optional<QStringList> openccLines(const QStringList &lines, const QString &config)
{
    QProcess opencc;
    opencc.start(QStringLiteral("opencc"), {QStringLiteral("-c"), config});
    if (!opencc.waitForStarted()) {
        err << "cannot run opencc: " << opencc.errorString() << Qt::endl;
        return std::nullopt;
    }
    opencc.write((lines.join(u'\n') + u'\n').toUtf8());
    opencc.closeWriteChannel();
    if (!opencc.waitForFinished(-1) || opencc.exitStatus() != QProcess::NormalExit || opencc.exitCode() != 0) {
        err << "opencc -c " << config << " failed: " << QString::fromUtf8(opencc.readAllStandardError()) << Qt::endl;
        return std::nullopt;
    }
    QStringList result = QString::fromUtf8(opencc.readAllStandardOutput()).split(u'\n');
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    if (result.size() != lines.size()) {
        err << "opencc -c " << config << " gave " << result.size() << " lines for " << lines.size() << Qt::endl;
        return std::nullopt;
    }
    return result;
}

// JIS X 0208 in Shift JIS: lead bytes 81-84 (symbols, kana, Greek, Cyrillic), 88-9F and
// E0-EA (kanji levels 1 and 2). Rows 85-87 and ED-FC are vendor extensions.
bool isJisX0208Lead(uchar lead)
{
    return (lead >= 0x81 && lead <= 0x84) || (lead >= 0x88 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA);
}

// The two-byte Shift JIS code of one character as four upper-case hex digits, when JIS X 0208
// has one that decodes back to the same character.
std::optional<QString> shiftJisCode(const QString &character)
{
    if (character.size() != 1)
        return std::nullopt;
    QStringEncoder encoder("Shift_JIS");
    const QByteArray bytes = encoder.encode(character);
    if (encoder.hasError() || bytes.size() != 2 || !isJisX0208Lead(uchar(bytes[0])))
        return std::nullopt;
    QStringDecoder decoder("Shift_JIS");
    if (QString(decoder.decode(bytes)) != character || decoder.hasError())
        return std::nullopt;
    return QString::fromLatin1(bytes.toHex().toUpper());
}

struct Table {
    QString text;
    int covered = 0;
    QStringList missing;
};

// One record for every hanzi with a Shift JIS code for itself, its Japanese form or its
// traditional form, in that order of preference.
Table buildTable(const QStringList &simplified, const QStringList &japanese, const QStringList &traditional)
{
    // The table has always begun with this record.
    const QString first = QStringLiteral("亚");
    Table table{first + QStringLiteral("889F"), 1, {}};
    for (qsizetype i = 0; i < simplified.size(); ++i) {
        const QString &character = simplified[i];
        if (character == first)
            continue;
        std::optional<QString> code = shiftJisCode(character);
        if (!code)
            code = shiftJisCode(japanese[i]);
        if (!code)
            code = shiftJisCode(traditional[i]);
        if (code) {
            table.text += character + *code;
            ++table.covered;
        } else {
            table.missing.append(character);
        }
    }
    return table;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: mingzi_gen <output mingzi.txt>" << Qt::endl;
        return 2;
    }
    if (!QStringEncoder("Shift_JIS").isValid() || !QStringDecoder("GBK").isValid()) {
        err << "this Qt has no Shift_JIS or GBK codec" << Qt::endl;
        return 1;
    }

    const QStringList simplified = gb2312Hanzi();
    const std::optional<QStringList> traditional = openccLines(simplified, QStringLiteral("s2t.json"));
    if (!traditional)
        return 1;
    const std::optional<QStringList> japanese = openccLines(*traditional, QStringLiteral("t2jp.json"));
    if (!japanese)
        return 1;

    const Table table = buildTable(simplified, *japanese, *traditional);
    QStringEncoder gbk("GBK");
    const QByteArray bytes = gbk.encode(table.text) + "\r\n";
    QSaveFile file(args[1]);
    if (gbk.hasError() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        err << "cannot write " << args[1] << Qt::endl;
        return 1;
    }

    out << "covered " << table.covered << " of " << simplified.size() << " GB2312 hanzi" << Qt::endl;
    out << "not covered (" << table.missing.size() << "): " << table.missing.join(QString()) << Qt::endl;
    return 0;
}
