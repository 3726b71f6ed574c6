/*
 * Data-driven Qt tests for savefilecheck, the checks that tell a player why a chosen file cannot
 * be a save. otherFormat is given only the first headLength bytes and a file name, and must return
 * the expected message or none. checkSavePath runs on real temporary files, folders, links, FIFOs
 * and device nodes on a worker thread, so an open that blocks on a FIFO fails the test instead of
 * hanging it. slotTooShort gets bare lengths, slot numbers and the part to be written. Small
 * helpers build the byte heads the format rows need.
 */
#include "testfiles.h"
#include "fakegame.h"
#include "faultfiles.h"
#include "fileaccess.h"
#include "savefilecheck.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <future>

namespace {

// Encodes v as four little-endian bytes, lowest first: le32(0x80) gives 80 00 00 00, the form used
// for the PE offset and the RIFF size here.
QByteArray le32(quint32 v)
{
    QByteArray bytes;
    for (int shift = 0; shift < 32; shift += 8)
        bytes += char(v >> shift & 0xFF);
    return bytes;
}

// A program's first bytes: the old header "MZ", at 0x3C the offset of the "PE" header.
QByteArray peHeader()
{
    // The 0x3A filler bytes after "MZ" bring the size to 0x3C, so le32(0x80) lands exactly on the
    // offset field. Zeros then pad to 0x80, where "PE" and four further header bytes follow, then
    // 200 zero bytes.
    QByteArray bytes = "MZ" + QByteArray(0x3A, '\x90');
    bytes += le32(0x80);
    bytes += QByteArray(0x80 - bytes.size(), '\0');
    return bytes + QByteArray("PE\0\0\x4C\x01\x03\x00", 8) + QByteArray(200, '\0');
}

// Builds a RIFF head: the tag, a fixed size of 4000, the eight characters passed as type, and 64
// filler bytes. The rows vary only type, which picks WebP, WAV, AVI or an unknown RIFF kind.
QByteArray riff(const char *type)
{
    return "RIFF" + le32(4000) + type + QByteArray(64, '\x11');
}

// The fake save with other first bytes.
QByteArray saveStartingWith(const QByteArray &start)
{
    // Overwrites only the first start.size() bytes, so the result keeps the fake save's full
    // length and the rest of its content. This shows that a save's first bytes alone, such as "BM"
    // or "MZ", do not get it flagged.
    QByteArray bytes = FakeGame::defaultSaveBytes();
    return bytes.replace(0, start.size(), start);
}

} // namespace

// Three table-driven tests, one for each savefilecheck entry point; each _data slot fills the rows
// its namesake fetches.
class TestSaveFileCheck : public QObject {
    Q_OBJECT
private slots:
    void otherFormat_data();
    void otherFormat();
    void checkSavePath_data();
    void checkSavePath();
    void slotTooShort_data();
    void slotTooShort();
};

void TestSaveFileCheck::otherFormat_data()
{
    QTest::addColumn<QByteArray>("bytes");   // the file's first bytes
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("message");    // empty: it may be a save
    const QString sav = QStringLiteral("VARNOW00.SAV");

    // These five rows expect no message: a real save, an empty head, and heads that begin like a
    // BMP or a DOS program but are named as a save or hold nothing past "MZ".
    QTest::newRow("save") << FakeGame::defaultSaveBytes() << sav << "";
    QTest::newRow("empty") << QByteArray() << sav << "";
    QTest::newRow("save starting with BM") << saveStartingWith("BM") << sav << "";
    QTest::newRow("save starting with MZ") << saveStartingWith("MZ") << sav << "";
    QTest::newRow("two bytes MZ") << QByteArray("MZ") << sav << "";

    const QString jpg = QStringLiteral("这是一张 JPG 图片，不是存档文件。");
    QTest::newRow("JPEG (Exif thumbnail)") << FakeGame::pictureBytes(pictures::Region::NewMaleBackground) << "x.jpg" << jpg;
    QTest::newRow("JPEG, progressive") << FakeGame::pictureBytes(pictures::Region::NewFemaleBackground) << "x.jpg" << jpg;
    // Named VARNOW00.SAV yet still reported as JPEG: a recognised signature is flagged whatever
    // the name.
    QTest::newRow("JPEG named as a save") << QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11) << sav << jpg;
    QTest::newRow("PNG") << QByteArray("\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR", 16) << "x.png"
                         << "这是一张 PNG 图片，不是存档文件。";
    QTest::newRow("GIF") << QByteArray("GIF89a\x10\x00\x10\x00", 10) << "x.gif" << "这是一张 GIF 图片，不是存档文件。";
    QTest::newRow("GIF87a") << QByteArray("GIF87a\x10\x00\x10\x00", 10) << "x.gif" << "这是一张 GIF 图片，不是存档文件。";
    const QString bmp = QStringLiteral("这是一张 BMP 图片，不是存档文件。");
    QTest::newRow("BMP, 24 bits") << FakeGame::pictureBytes(pictures::Region::NewMalePortrait) << "a.bmp" << bmp;
    QTest::newRow("BMP, 8 bits") << FakeGame::pictureBytes(pictures::Region::NewFemalePortrait) << "d.bmp" << bmp;
    QTest::newRow("WebP") << riff("WEBPVP8 ") << "x.webp" << "这是一张 WebP 图片，不是存档文件。";
    QTest::newRow("WAV") << riff("WAVEfmt ") << "x.wav" << "这是一个 WAV 声音文件，不是存档文件。";
    QTest::newRow("AVI") << riff("AVI LIST") << "x.avi" << "这是一个 AVI 视频文件，不是存档文件。";
    QTest::newRow("other RIFF") << riff("CDXAfmt ") << "x.dat" << "这是一个 RIFF 格式的文件（声音、视频或图片），不是存档文件。";

    const QString zip = QStringLiteral("这是一个 ZIP 压缩包，不是存档文件。");
    QTest::newRow("ZIP") << QByteArray("PK\x03\x04\x14\x00\x00\x00\x08\x00", 10) << "x.zip" << zip;
    // An empty archive starts with a different four-byte signature than one with entries, so both
    // forms are covered.
    QTest::newRow("empty ZIP") << QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') << "x.zip" << zip;
    QTest::newRow("RAR 4") << QByteArray("Rar!\x1A\x07\x00\xCF\x90", 9) << "x.rar" << "这是一个 RAR 压缩包，不是存档文件。";
    QTest::newRow("RAR 5") << QByteArray("Rar!\x1A\x07\x01\x00", 8) << "x.rar" << "这是一个 RAR 压缩包，不是存档文件。";
    QTest::newRow("7z") << QByteArray("7z\xBC\xAF\x27\x1C\x00\x04", 8) << "x.7z" << "这是一个 7z 压缩包，不是存档文件。";
    QTest::newRow("PDF") << QByteArray("%PDF-1.7\n%\xE2\xE3") << "x.pdf" << "这是一个 PDF 文档，不是存档文件。";

    const QString exe = QStringLiteral("这是一个程序文件（EXE），不是存档文件。");
    // The PE head is flagged under a program name and under the save's name alike.
    QTest::newRow("PE program") << peHeader() << "setup.exe" << exe;
    QTest::newRow("PE program named as a save") << peHeader() << sav << exe;
    // A head of just "MZ" and text is flagged under the fake game's executable name, while
    // saveStartingWith("MZ") under the save's name is not.
    QTest::newRow("the fake game's executable") << QByteArray("MZ fake game executable\r\n") << FakeGame::executableName << exe;
    // The literal is split after \x7F because a hex escape takes every following hex digit, and
    // \x7FELF would swallow the E and F into one wrong byte.
    QTest::newRow("ELF program") << QByteArray("\x7F" "ELF\x02\x01\x01\x00", 8) << "varnow-editor"
                                 << "这是一个程序文件（ELF），不是存档文件。";

    // The game's picture archives begin with no signature of their own (in the fake game a hole).
    QTest::newRow("charasel_dds.pd2") << QByteArray(4096, '\0') << "charasel_dds.pd2"
                                      << "这是游戏的图片包（charasel_dds.pd2），不是存档文件。";
    QTest::newRow("FACE.PD2") << QByteArray(4096, '\0') << "FACE.PD2" << "这是游戏的图片包（FACE.PD2），不是存档文件。";
}

void TestSaveFileCheck::otherFormat()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fileName);
    QFETCH(QString, message);
    // Guards the table itself: an empty head has nothing to recognise, so no row may pair it with
    // a message.
    QVERIFY(!bytes.isEmpty() || message.isEmpty());
    // Only the first headLength bytes are passed, so nothing past that length can decide the
    // answer. An empty optional becomes an empty string through value_or, which matches rows that
    // expect no message.
    const std::optional<QString> found = savefilecheck::otherFormat(bytes.left(savefilecheck::headLength), fileName);
    QCOMPARE(found.value_or(QString()), message);
}

void TestSaveFileCheck::checkSavePath_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");   // empty: none
    QTest::newRow("save") << "save" << "";
    // A missing file and an empty path are not this check's to report, so no message is expected.
    QTest::newRow("missing") << "missing" << "";
    QTest::newRow("empty path") << "empty path" << "";
    QTest::newRow("folder") << "folder" << "这是一个文件夹，不是存档文件。";
    QTest::newRow("link to a folder") << "link to folder" << "这是一个文件夹，不是存档文件。";
    QTest::newRow("JPEG") << "jpeg" << "这是一张 JPG 图片，不是存档文件。";
    // Opened without waiting for a writer, and named for what it is.
    const QString pipe = QStringLiteral("这是一个管道或设备（不是普通文件），不是存档文件。");
    QTest::newRow("FIFO") << "fifo" << pipe;
    QTest::newRow("device") << "device" << pipe;
    QTest::newRow("link to a device") << "link to device" << pipe;
    // A picture when the check decides to open it, a FIFO with no writer at the open.
    QTest::newRow("swapped for a FIFO before the open") << "swapped for fifo" << pipe;
    // No Wine prefix is known here: a drive letter leads nowhere, and the check says why.
    QTest::newRow("on a drive no prefix has") << "C:\\users\\VARNOW00.SAV"
                                              << "找不到 Wine 的 C: 盘（没有找到含有这个盘的 Wine 前缀），所以找不到存档文件。";
    // The .. parts do not leave the drive: the path still belongs to D:. With no prefix known it
    // is reported like the C: row, with the letter in upper case although it was written in lower
    // case.
    QTest::newRow("above a drive's root") << "d:/../../VARNOW00.SAV"
                                          << "找不到 Wine 的 D: 盘（没有找到含有这个盘的 Wine 前缀），所以找不到存档文件。";
}

void TestSaveFileCheck::checkSavePath()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // Each row builds at most one entry named VARNOW00.SAV in a fresh temporary folder, which is
    // removed when the test returns.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("VARNOW00.SAV"));
    if (kind == "save")
        QVERIFY(writeAll(path, FakeGame::defaultSaveBytes()));
    if (kind == "folder")
        QVERIFY(QDir().mkdir(path));
    if (kind == "link to folder")
        QVERIFY(QFile::link(dir.path(), path));
    if (kind == "jpeg")
        QVERIFY(writeAll(path, FakeGame::pictureBytes(pictures::Region::NewMaleBackground)));
    if (kind == "fifo")
        QVERIFY(makeFifo(path));
    // Device nodes need privileges; without them the row is skipped rather than failed.
    if (kind == "device" && !makeDeviceNode(path))
        QSKIP("mknod needs root");
    if (kind == "link to device" && !(makeDeviceNode(dir.filePath("node")) && QFile::link(dir.filePath("node"), path)))
        QSKIP("mknod needs root");
    if (kind == "empty path")
        path.clear();
    // Rows whose kind holds a colon are Windows-style paths used as they stand; nothing is made on
    // disk for them.
    if (kind.contains(u':'))
        path = kind;
    bool swapped = false;
    // The hook runs just before fileaccess opens a path. The first time it sees this path it swaps
    // the JPEG for a FIFO with no writer, so a check that judged from an earlier look and then
    // opened with blocking would hang.
    if (kind == "swapped for fifo") {
        QVERIFY(writeAll(path, FakeGame::pictureBytes(pictures::Region::NewMaleBackground)));
        fileaccess::setBeforeOpenHook([&](const QString &fsPath) {
            // The swapped flag stops a second swap and also records that the hook fired at all.
            if (swapped || fsPath != path)
                return;
            swapped = QFile::remove(path) && makeFifo(path);
        });
    }
    // Clears the hook on every exit after this point, because the hook captures locals by
    // reference.
    const auto cleanup = qScopeGuard([] { fileaccess::setBeforeOpenHook({}); });

    // The check runs on another thread so a blocking FIFO open cannot freeze the test; after 20
    // seconds it counts as blocked.
    auto checked = std::async(std::launch::async, [&] { return savefilecheck::checkSavePath(path, paths::WinePrefixes()); });
    if (checked.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Free the open that waits for a writer, then report it.
        QFile writer(path);
        writer.open(QIODevice::WriteOnly);
        // The future from std::async blocks in its destructor until the task ends, so the open has
        // to be freed and waited for before QFAIL returns.
        checked.wait();
        QFAIL("the check waited on the FIFO");
    }
    const std::optional<Message> found = checked.get();
    QCOMPARE(swapped, kind == "swapped for fifo");   // the check opens through the one open seam
    // has_value must match whether a message is expected, and any message carries the fixed error
    // title.
    QCOMPARE(found.has_value(), !message.isEmpty());
    if (found) {
        QCOMPARE(found->text, message);
        QCOMPARE(found->title, QStringLiteral("错误"));
    }
}

void TestSaveFileCheck::slotTooShort_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("name");         // the name write, which reaches 14 bytes further
    QTest::addColumn<QString>("message");   // empty: the part fits
    // Slot 1 needs 1718 bytes and each later slot needs 64 more: 1782 for slot 2 and 1718 + 3 × 64
    // = 1910 for slot 4. The name write needs 14 bytes beyond that, so 1732 for slot 1 and 1924
    // for slot 4. The rows sit one byte on either side of each limit.
    QTest::newRow("1717 bytes, slot 1") << qint64(1717) << 1 << false << "存档文件只有 1717 字节，不够放自建武将1（至少要 1718 字节），这个槽位无法读取或写入。";
    QTest::newRow("1718 bytes, slot 1") << qint64(1718) << 1 << false << "";
    QTest::newRow("1718 bytes, slot 2") << qint64(1718) << 2 << false << "存档文件只有 1718 字节，不够放自建武将2（至少要 1782 字节），这个槽位无法读取或写入。";
    QTest::newRow("1909 bytes, slot 4") << qint64(1909) << 4 << false << "存档文件只有 1909 字节，不够放自建武将4（至少要 1910 字节），这个槽位无法读取或写入。";
    QTest::newRow("1910 bytes, slot 4") << qint64(1910) << 4 << false << "";
    QTest::newRow("empty, slot 1") << qint64(0) << 1 << false << "存档文件只有 0 字节，不够放自建武将1（至少要 1718 字节），这个槽位无法读取或写入。";
    // A 1 GiB length passes, so no upper bound applies. Slots 0 and 5 get no message even at
    // length 0, so slot numbers outside 1..4 are not reported here.
    QTest::newRow("1 GiB, slot 4") << (qint64(1) << 30) << 4 << false << "";
    QTest::newRow("no slot 0") << qint64(0) << 0 << false << "";
    QTest::newRow("no slot 5") << qint64(0) << 5 << false << "";
    QTest::newRow("name, 1718 bytes, slot 1") << qint64(1718) << 1 << true << "存档文件只有 1718 字节，不够放自建武将1的名字（至少要 1732 字节），名字没有写入。";
    QTest::newRow("name, 1731 bytes, slot 1") << qint64(1731) << 1 << true << "存档文件只有 1731 字节，不够放自建武将1的名字（至少要 1732 字节），名字没有写入。";
    QTest::newRow("name, 1732 bytes, slot 1") << qint64(1732) << 1 << true << "";
    QTest::newRow("name, 1923 bytes, slot 4") << qint64(1923) << 4 << true << "存档文件只有 1923 字节，不够放自建武将4的名字（至少要 1924 字节），名字没有写入。";
    QTest::newRow("name, 1924 bytes, slot 4") << qint64(1924) << 4 << true << "";
    QTest::newRow("name, no slot 5") << qint64(0) << 5 << true << "";
}

void TestSaveFileCheck::slotTooShort()
{
    QFETCH(qint64, length);
    QFETCH(int, slot);
    QFETCH(bool, name);
    QFETCH(QString, message);
    // The bool column chooses which part's end must fit: the name or the values.
    const std::optional<Message> found =
        savefilecheck::slotTooShort(length, slot, name ? savelayout::SlotPart::Name : savelayout::SlotPart::Values);
    QCOMPARE(found.has_value(), !message.isEmpty());
    if (found) {
        QCOMPARE(found->text, message);
        QCOMPARE(found->title, QStringLiteral("错误"));
    }
}

QTEST_GUILESS_MAIN(TestSaveFileCheck)
#include "tst_savefilecheck.moc"
