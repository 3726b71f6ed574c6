// One copy of the runner into a folder listed before the target appeared: the copy takes a
// name the listing did not hold as new, so whatever appears there meanwhile must still be
// looked at before it is replaced, or left alone.

#include "runnercopy.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestRunnerCopy : public QObject {
    Q_OBJECT
private slots:
    void targetAppearsAfterListing_data();
    void targetAppearsAfterListing();
};

void TestRunnerCopy::targetAppearsAfterListing_data()
{
    QTest::addColumn<QString>("appears");   // what is put at the target's name after the listing
    QTest::addColumn<bool>("copied");
    QTest::newRow("nothing") << QString() << true;
    QTest::newRow("regular file") << QStringLiteral("file") << true;
    // A link is never written through, even one that appears after the listing.
    QTest::newRow("link to a file") << QStringLiteral("link") << false;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
    QTest::newRow("FIFO") << QStringLiteral("fifo") << false;
}

void TestRunnerCopy::targetAppearsAfterListing()
{
    QFETCH(QString, appears);
    QFETCH(bool, copied);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString source = dir.filePath("model.xkm");
    const QString into = dir.filePath("into");
    QVERIFY(writeAll(source, "new bytes"));
    QVERIFY(QDir().mkpath(into));

    runner::TargetFolder folder(into, paths::WinePrefixes());
    QVERIFY(folder.isOpen());
    QVERIFY(folder.listedWithout("model.xkm"));

    QString target = into + QStringLiteral("/model.xkm");
    if (appears == u"file") {
        QVERIFY(writeAll(target, "old"));
    } else if (appears == u"link") {
        target = dir.filePath("elsewhere.xkm");
        QVERIFY(writeAll(target, "old"));
        QVERIFY(QFile::link(target, into + QStringLiteral("/model.xkm")));
    } else if (appears == u"folder") {
        QVERIFY(QDir().mkdir(target));
    } else if (appears == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
    }
    const runner::AllowedFolders allowed({dir.path(), into}, paths::WinePrefixes());
    const QString problem = runner::copyInto({QFile::encodeName(source), QString()}, folder, "model.xkm", allowed);
    QCOMPARE(problem.isEmpty(), copied);
    const QFileInfo after(target);
    if (copied) {
        QCOMPARE(readAll(target), QByteArray("new bytes"));
    } else if (appears == u"link") {
        QCOMPARE(readAll(target), QByteArray("old"));
        QVERIFY(QFileInfo(into + QStringLiteral("/model.xkm")).isSymLink());
    } else {
        // Still the folder or the FIFO, and nothing was read from or written to it.
        QCOMPARE(after.isDir(), appears == u"folder");
        QVERIFY(after.exists());
        QVERIFY(!after.isFile());
    }
    // Nothing beside the target: no temporary file is left.
    QCOMPARE(QDir(into).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 1);
}

QTEST_GUILESS_MAIN(TestRunnerCopy)
#include "tst_runnercopy.moc"
