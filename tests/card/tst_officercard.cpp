// The officer card format: what is written is read back exactly, and a damaged or foreign
// card is refused with a sentence that names what is wrong.

#include "cardsamples.h"

#include "roster.h"

#include <QTemporaryDir>
#include <QTest>

using namespace cardsamples;
using officercard::Card;

// Registering Card as a metatype lets it be a QTest data column, so the round-trip rows can carry
// whole cards through QFETCH.
Q_DECLARE_METATYPE(officercard::Card)

class TestOfficerCard : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void badCardsAreRefused_data();
    void badCardsAreRefused();
    void fileNames_data();
    void fileNames();
};

// The rows cover a stock officer with no pictures, two new officers with both pictures, and the
// second of them again with both pictures reset, so every picture field is written and read both
// present and absent.
void TestOfficerCard::roundTrip_data()
{
    QTest::addColumn<Card>("card");
    QTest::newRow("stock officer, no pictures") << stockCard();
    QTest::newRow("新男 with both pictures") << customCard(rosterSize);
    QTest::newRow("新女 with both pictures") << customCard(rosterSize + 1);
    Card bare = customCard(rosterSize + 1);
    bare.portrait.reset();
    bare.background.reset();
    QTest::newRow("新女 without pictures") << bare;
}

void TestOfficerCard::roundTrip()
{
    QFETCH(Card, card);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("card.vwo"));
    QCOMPARE(officercard::writeFile(path, card, {}), std::nullopt);
    QString problem;
    const std::optional<Card> read = officercard::readFile(path, {}, &problem);
    QVERIFY2(read, qPrintable(problem));
    // The card read back carries program "4.2", which the card as built did not, so the expected
    // card is given that value before the whole card is compared field by field.
    card.program = QStringLiteral("4.2");
    QCOMPARE(*read, card);
}

void TestOfficerCard::badCardsAreRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("sentence");
    for (const BadCard &bad : badCards())
        QTest::newRow(bad.row) << bad.bytes << bad.sentence;
}

void TestOfficerCard::badCardsAreRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, sentence);
    QString problem;
    // Decoding must give no card at all and fill the problem text; the check is by containment, so
    // the message may say more than the row's sentence.
    QCOMPARE(officercard::decode(bytes, &problem), std::nullopt);
    QVERIFY2(problem.contains(sentence), qPrintable(problem));
}

void TestOfficerCard::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("plain") << QStringLiteral("赵云") << QStringLiteral("赵云.vwo");
    // Separators, colon and wildcards are dropped rather than replaced: "a\b/c:*?" keeps only
    // "abc" and gains the ".vwo" suffix.
    QTest::newRow("separators and wildcards") << QStringLiteral("a\\b/c:*?") << QStringLiteral("abc.vwo");
    // A name that leaves nothing usable, empty or dots only, falls back to the same default file
    // name.
    QTest::newRow("empty") << QString() << QStringLiteral("武将.vwo");
    QTest::newRow("dots only") << QStringLiteral("..") << QStringLiteral("武将.vwo");
}

void TestOfficerCard::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, fileName);
    QCOMPARE(officercard::fileNameFor(name), fileName);
}

QTEST_GUILESS_MAIN(TestOfficerCard)
#include "tst_officercard.moc"
