/*
 * Checks rosterfile::parse against byte inputs built from the built-in roster's text, each paired
 * with the line a Problem should report, or -1 when parsing must succeed. parse_data makes each
 * variant from the whole text, often by swapping one row through withRow and re-encoding it. parse
 * then takes one branch of the returned variant: for a success it checks the officer count and the
 * first and last rows, and for a failure the line number and that a message is present.
 */
#include "codepage.h"
#include "roster.h"
#include "rosterfile.h"
#include "rostertext.h"

#include <QTest>

namespace {

// The built-in roster as a player would write it: "name<TAB>stem" lines with CR LF.
QString builtInText()
{
    return rosterText(builtInRoster());
}

QString withRow(int row, const QString &replacement)
{
    QStringList lines = builtInText().split(QStringLiteral("\r\n"));
    lines[row] = replacement;
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace

class TestRosterFile : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
};

void TestRosterFile::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("line");   // -1: valid
    const QString text = builtInText();
    // The dereference relies on the built-in roster encoding fully in code page 936.
    const QByteArray gbk = *codepage::encode(text);
    const QString stem0 = builtInRoster().at(0).modelStem;
    const QString name0 = builtInRoster().at(0).displayName;

    QTest::newRow("code page 936") << gbk << -1;
    QTest::newRow("UTF-8") << text.toUtf8() << -1;
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << -1;
    QTest::newRow("LF only") << QByteArray(gbk).replace("\r\n", "\n") << -1;
    // Drops only the final CR LF, so the last row has no line end.
    QTest::newRow("no final line end") << gbk.chopped(2) << -1;
    QTest::newRow("blank lines at the end") << gbk + "\r\n\r\n" << -1;
    QTest::newRow("stem with digit") << *codepage::encode(withRow(3, QStringLiteral("甲乙\tabcdefg9"))) << -1;

    // The search starts before the closing CR LF, so it finds the one ending the second-to-last
    // row, and the cut keeps that line end; the error is reported on the line where the missing
    // row should be.
    QTest::newRow("41 rows") << gbk.left(gbk.lastIndexOf("\r\n", gbk.size() - 3) + 2) << 42;
    QTest::newRow("43 rows") << gbk + *codepage::encode(QStringLiteral("新人\tnewman\r\n")) << 43;
    QTest::newRow("empty") << QByteArray() << 1;
    QTest::newRow("blank line inside") << *codepage::encode(withRow(10, QString())) << 11;
    QTest::newRow("one column") << *codepage::encode(withRow(4, name0 + stem0)) << 5;
    QTest::newRow("three columns") << *codepage::encode(withRow(4, QStringLiteral("甲乙\tabcd\tx"))) << 5;
    QTest::newRow("name of one character") << *codepage::encode(withRow(6, QStringLiteral("甲\tabcdz"))) << 7;
    QTest::newRow("name of four characters") << *codepage::encode(withRow(6, QStringLiteral("甲乙丙丁\tabcdz"))) << 7;
    QTest::newRow("name with a blank") << *codepage::encode(withRow(6, QStringLiteral("甲 乙\tabcdz"))) << 7;
    // Sent as UTF-8, because this name cannot be encoded in code page 936 at all.
    QTest::newRow("name not in code page 936") << withRow(6, QStringLiteral("甲\u0e01\tabcdz")).toUtf8() << 7;
    QTest::newRow("stem of three") << *codepage::encode(withRow(8, QStringLiteral("甲乙\tabc"))) << 9;
    QTest::newRow("stem of nine") << *codepage::encode(withRow(8, QStringLiteral("甲乙\tabcdefghi"))) << 9;
    QTest::newRow("stem in capitals") << *codepage::encode(withRow(8, QStringLiteral("甲乙\tAbcd"))) << 9;
    QTest::newRow("stem with two digits") << *codepage::encode(withRow(8, QStringLiteral("甲乙\tabc12"))) << 9;
    QTest::newRow("stem with a dot") << *codepage::encode(withRow(8, QStringLiteral("甲乙\tab.ini"))) << 9;
    QTest::newRow("repeated name") << *codepage::encode(withRow(20, name0 + QStringLiteral("\tzzzzz"))) << 21;
    QTest::newRow("repeated stem") << *codepage::encode(withRow(20, QStringLiteral("甲乙\t") + stem0)) << 21;
    // Overwrites the two bytes just before the first tab, the last character of the first name.
    QTest::newRow("no code page") << QByteArray(gbk).replace(gbk.indexOf('\t') - 2, 2, "\xFF\xFF") << 1;
    QTest::newRow("too large") << gbk + QByteArray(rosterfile::byteLimit, '\n') << 0;
}

void TestRosterFile::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, line);
    const auto result = rosterfile::parse(bytes);
    if (line < 0) {
        // The result holds either the parsed officers or a Problem.
        const auto *roster = std::get_if<QList<Officer>>(&result);
        if (!roster)
            QFAIL(qPrintable(QStringLiteral("line %1: %2").arg(std::get<rosterfile::Problem>(result).line).arg(std::get<rosterfile::Problem>(result).what)));
        QCOMPARE(roster->size(), rosterSize);
        QCOMPARE(roster->at(0).displayName, builtInRoster().at(0).displayName);
        QCOMPARE(roster->at(41).modelStem, builtInRoster().at(41).modelStem);
        return;
    }
    const auto *problem = std::get_if<rosterfile::Problem>(&result);
    QVERIFY(problem);
    QCOMPARE(problem->line, line);
    QVERIFY(!problem->what.isEmpty());
}

QTEST_GUILESS_MAIN(TestRosterFile)
#include "tst_rosterfile.moc"
