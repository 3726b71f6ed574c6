#include "fonts.h"
#include "testfiles.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QTemporaryDir>
#include <QTest>

// A program folder may carry a font of its own (the portable Linux folder's CJK face, for a
// system that has none): its family is tried after every installed substitute of the design's
// fonts, and a file that is no font changes nothing.
class TestFonts : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        QFont::removeSubstitutions(QStringLiteral("宋体"));
        QFont::removeSubstitutions(QStringLiteral("楷体_GB2312"));
    }
    void carriedFaceComesLast_data();
    void carriedFaceComesLast();
};

void TestFonts::carriedFaceComesLast_data()
{
    QTest::addColumn<QString>("file");     // put into the carried folder; "<face>": a real font file
    QTest::addColumn<QString>("family");   // the family tried last; empty: the installed list's last
    QTest::newRow("no carried folder") << "" << "";
    QTest::newRow("a face") << "<face>" << "DejaVu Sans";
    QTest::newRow("a file that is no font") << "broken.ttf" << "";
}

void TestFonts::carriedFaceComesLast()
{
    QFETCH(QString, file);
    QFETCH(QString, family);
    QTemporaryDir dir;
    QString folder;
    if (file == "<face>") {
        const QString source = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        if (!QFile::exists(source))
            QSKIP("no DejaVu Sans on this system (Debian: fonts-dejavu-core)");
        QVERIFY(QFile::copy(source, dir.filePath("DejaVuSans.ttf")));
        folder = dir.path();
    } else if (!file.isEmpty()) {
        QVERIFY(writeAll(dir.filePath(file), "no font here"));
        folder = dir.path();
    }
    fonts::install(folder);
    // Qt keeps the substitutes' names in lower case.
    const QStringList song = QFont::substitutes(QStringLiteral("宋体"));
    const QStringList kai = QFont::substitutes(QStringLiteral("楷体_GB2312"));
    QCOMPARE(song.last(), (family.isEmpty() ? QStringLiteral("WenQuanYi Micro Hei") : family).toLower());
    QCOMPARE(kai.last(), (family.isEmpty() ? QStringLiteral("Noto Sans CJK SC") : family).toLower());
    QCOMPARE(song.count(QStringLiteral("wenquanyi micro hei")), 1);
}

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
