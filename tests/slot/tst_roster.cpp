#include "codepage.h"
#include "datafiles.h"
#include "roster.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

class TestRoster : public QObject {
    Q_OBJECT
private slots:
    void names();
    void modelStems();
    void previews_data();
    void previews();
    void previewsDiffer();
};

void TestRoster::names()
{
    const QList<Officer> &roster = OfficerRoster();
    QCOMPARE(roster.size(), rosterSize);

    QSet<QString> seen;
    QStringList outsideGb2312;
    for (const Officer &officer : roster) {
        const QString &name = officer.displayName;
        QVERIFY2(name.size() == 2 || name.size() == 3, qPrintable(name));
        QVERIFY2(!seen.contains(name), qPrintable(name));
        seen.insert(name);

        // Names are stored in the code page 936 files of the game, so each must encode there,
        // and every character must be a two-byte one.
        const std::optional<QByteArray> bytes = codepage::encode(name);
        QVERIFY2(bytes.has_value(), qPrintable(name));
        QCOMPARE(bytes->size(), 2 * name.size());
        bool gb2312 = true;
        for (qsizetype i = 0; i < bytes->size(); i += 2) {
            const auto lead = quint8(bytes->at(i)), trail = quint8(bytes->at(i + 1));
            QVERIFY2(lead >= 0x81, qPrintable(name));
            gb2312 = gb2312 && lead >= 0xA1 && lead <= 0xFE && trail >= 0xA1 && trail <= 0xFE;
        }
        if (!gb2312)
            outsideGb2312.append(name);
    }
    // Two officers use characters of the GBK extension: they keep that range exercised.
    QVERIFY2(outsideGb2312.size() == 2, qPrintable(outsideGb2312.join(u' ')));
}

void TestRoster::modelStems()
{
    static const QRegularExpression form(QStringLiteral("^[a-z]{3,7}[a-z12]$"));
    QSet<QString> seen;
    QStringList numbered;
    for (const Officer &officer : OfficerRoster()) {
        const QString &stem = officer.modelStem;
        QVERIFY2(form.match(stem).hasMatch(), qPrintable(stem));
        QVERIFY2(!seen.contains(stem), qPrintable(stem));
        seen.insert(stem);
        if (stem.back().isDigit())
            numbered.append(stem.right(1));
    }
    numbered.sort();
    QCOMPARE(numbered, QStringList({QStringLiteral("1"), QStringLiteral("2")}));

    // The game names model variants by appending to the stem (stem1.ini, stemB.xft), and its file
    // system ignores case: no stem may be the start of another, or their files would mix.
    for (const QString &a : std::as_const(seen))
        for (const QString &b : std::as_const(seen))
            QVERIFY2(a == b || !b.startsWith(a, Qt::CaseInsensitive), qPrintable(a + u' ' + b));
}

void TestRoster::previews_data()
{
    QTest::addColumn<int>("appearance");
    // The stock officers plus the two custom bodies.
    for (int appearance = 0; appearance < rosterSize + 2; ++appearance)
        QTest::newRow(qPrintable(QString::number(appearance))) << appearance;
}

void TestRoster::previews()
{
    QFETCH(int, appearance);
    const QImage image(datafiles::preview(appearance));
    QVERIFY2(!image.isNull(), qPrintable(datafiles::preview(appearance)));
    QCOMPARE(image.size(), QSize(288, 412));
}

void TestRoster::previewsDiffer()
{
    QHash<QByteArray, int> seen;
    for (int appearance = 0; appearance < rosterSize + 2; ++appearance) {
        QFile file(datafiles::preview(appearance));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray hash = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
        QVERIFY2(!seen.contains(hash), qPrintable(QStringLiteral("%1 repeats %2").arg(appearance).arg(seen.value(hash))));
        seen.insert(hash, appearance);
    }
}

QTEST_GUILESS_MAIN(TestRoster)
#include "tst_roster.moc"
