/*
 * Tests the name editor's path from the character table file mingzi.txt, through the code each of
 * the four name boxes gets, to the bytes written into a save slot, and back again. chartable
 * reads, lists, looks up and appends GBK records of one character followed by a code. namecodes
 * picks each box's code, builds its tool-tip note and turns a slot's name bytes back into text.
 * namewrite backs the save up through SaveBackups and then replaces the name field at savelayout's
 * offset. Every test works in a fresh QTemporaryDir, so the table is read from disk and nothing
 * carries between rows; further tests check the shipped table against Shift JIS and the refusals
 * that must leave files untouched.
 */
#include "testfiles.h"
#include "chartable.h"
#include "namecodes.h"
#include "namewrite.h"
#include "savebackup.h"
#include "savelayout.h"
#include "textfile.h"
#include "faultfiles.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using namecodes::NameCodes;

namespace {

constexpr char keep[] = "<keep>";   // codeForBox gives nothing: the box keeps its old code

// Turns test text into the GBK bytes the table file is stored in, so rows can be written as
// readable characters rather than byte escapes.
QByteArray gbk(const QString &text)
{
    return QStringEncoder("GBK").encode(text);
}

// A save file long enough for every slot, no two neighbouring bytes alike.
QByteArray saveImage()
{
    // 0x800 is 2048 bytes. Byte i holds (7i+3) mod 256, so 3, 10, 17 and onward. Neighbours differ
    // by 7, which is never a multiple of 256, so a write of any run of repeated bytes is bound to
    // show as a change.
    QByteArray bytes(0x800, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}

} // namespace

// Data-driven Qt tests: each slot ending in _data fills a table of rows, and the slot of the same
// name without _data runs once per row, fetching the columns by name.
class TestName : public QObject {
    Q_OBJECT
private slots:
    void readTable_data();
    void readTable();
    void listText_data();
    void listText();
    void codeForBox_data();
    void codeForBox();
    void boxChangedReadsTableAfresh();
    void writeName_data();
    void writeName();
    void writeNameRefusals_data();
    void writeNameRefusals();
    void writeNameBacksUpFirst();
    void writeNameStopsWhenBackupFails();
    void deliveredTable();
    void deliveredCodes_data();
    void deliveredCodes();
    void addRecordKeepsOtherLines_data();
    void addRecordKeepsOtherLines();
    void addRecordKeepsTableOnFaults_data();
    void addRecordKeepsTableOnFaults();
    void boxNotes_data();
    void boxNotes();
    void decodeName_data();
    void decodeName();
    void refusedCharacterSaysWhy_data();
    void refusedCharacterSaysWhy();
    void readNameShowsTheSlotsName_data();
    void readNameShowsTheSlotsName();
};

void TestName::readTable_data()
{
    QTest::addColumn<QByteArray>("bytes");   // empty with isNull: no file
    QTest::addColumn<QString>("table");
    // readTable gives the first line of the file without its line end, and gives it as it is even
    // when its length is not a whole number of records; a missing file and an empty file both give
    // an empty string.
    QTest::newRow("missing") << QByteArray() << QString();
    QTest::newRow("empty") << QByteArray("") << QString();
    QTest::newRow("one record") << QByteArray("\xD1\xC7" "889F\r\n") << QStringLiteral("亚889F");
    QTest::newRow("no line end") << QByteArray("\xD1\xC7" "889F") << QStringLiteral("亚889F");
    QTest::newRow("second line ignored") << gbk(QStringLiteral("亚889F\r\n文1234\r\n")) << QStringLiteral("亚889F");
    QTest::newRow("odd length") << gbk(QStringLiteral("亚889F文88\r\n")) << QStringLiteral("亚889F文88");
}

void TestName::readTable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, table);
    QTemporaryDir appDir;
    // QByteArray() is null but QByteArray("") is not, so only the missing row leaves the folder
    // without mingzi.txt, while the empty row writes a zero-byte file.
    if (!bytes.isNull())
        QVERIFY(writeAll(appDir.filePath("mingzi.txt"), bytes));
    QCOMPARE(chartable::readTable(appDir.path()), table);
}

void TestName::listText_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("list");
    // listText shows the first character of each five-character record with a space before it. A
    // trailing short record still shows its character, and duplicates are listed twice, not
    // merged.
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("one record") << QStringLiteral("亚889F") << QStringLiteral(" 亚");
    QTest::newRow("7 characters") << QStringLiteral("亚889F文8") << QStringLiteral(" 亚 文");
    QTest::newRow("short record") << QStringLiteral("亚88") << QStringLiteral(" 亚");
    QTest::newRow("duplicates listed") << QStringLiteral("亚889F亚88a0") << QStringLiteral(" 亚 亚");
}

void TestName::listText()
{
    QFETCH(QString, table);
    QFETCH(QString, list);
    QCOMPARE(chartable::listText(table), list);
}

void TestName::codeForBox_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("code");

    // Letters and digits get a built-in code in any box and need no table: A gives 8260, Z 8279, b
    // 8282, 0 824F. The fullwidth letter, the punctuation and an empty box get nothing.
    QTest::newRow("A") << 1 << "A" << "" << "8260";
    QTest::newRow("Z") << 4 << "Z" << "" << "8279";
    QTest::newRow("b") << 2 << "b" << "" << "8282";
    QTest::newRow("z") << 3 << "z" << "" << "829A";
    QTest::newRow("0") << 4 << "0" << "" << "824F";
    QTest::newRow("3") << 3 << "3" << "" << "8252";
    QTest::newRow("9") << 2 << "9" << "" << "8258";
    QTest::newRow("fullwidth A") << 2 << "Ａ" << "" << keep;
    QTest::newRow("punctuation") << 2 << "-" << "" << keep;
    QTest::newRow("empty box") << 2 << "" << "" << keep;
    QTest::newRow("empty first box") << 1 << "" << "亚889F" << keep;

    // The table counts for the first box only, and there over the built-in code.
    QTest::newRow("record over built-in") << 1 << "A" << "A8281" << "8281";
    // The same A in box 2 ignores the table record A8281 and falls back to the built-in 8260.
    QTest::newRow("table ignored in box 2") << 2 << "A" << "A8281" << "8260";
    QTest::newRow("record of box 1") << 1 << "亚" << "亚889F" << "889F";
    QTest::newRow("not in table") << 1 << "文" << "亚889F" << keep;
    // Records are read five characters at a time from the start. 亚 has records at index 0 and 10,
    // the one at 10 wins, and its code comes back as typed, in lower case.
    QTest::newRow("last record wins") << 1 << "亚" << "亚889F文1234亚88a0" << "88a0";
    QTest::newRow("code as typed") << 1 << "文" << "文GZ1f" << "GZ1f";
    // 文 starts the record at index 5, which holds only 88 before the table ends, so the code is
    // the two characters that are left.
    QTest::newRow("short last record") << 1 << "文" << "亚889F文88" << "88";
    // 文 sits at index 2, inside the first record rather than at a record start (0 or 5), so it is
    // not found.
    QTest::newRow("record starts only") << 1 << "文" << "亚8文9F" << keep;

    // The other boxes know one character.
    QTest::newRow("亚 in box 2") << 2 << "亚" << "" << "889F";
    // Even with the table record 亚88a0, box 4 uses the built-in 889F; box 3 cannot use the table's
    // 文 at all.
    QTest::newRow("亚 in box 4") << 4 << "亚" << "亚88a0" << "889F";
    QTest::newRow("recorded char in box 3") << 3 << "文" << "文1234" << keep;
}

void TestName::codeForBox()
{
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QString, table);
    QFETCH(QString, code);
    // value_or(keep) turns the empty optional into the marker string, so a returned code and an
    // absent one can be compared in one QString column.
    QCOMPARE(namecodes::codeForBox(position, text, table).value_or(keep), code);
}

// boxChanged reads the table from disk at every call, so a file written after the first call takes
// effect without any reload step.
void TestName::boxChangedReadsTableAfresh()
{
    QTemporaryDir appDir;
    NameCodes codes;
    namecodes::boxChanged(codes, 1, QStringLiteral("文"), appDir.path());
    QCOMPARE(codes[0], QString());   // no table yet

    QVERIFY(writeAll(appDir.filePath("mingzi.txt"), gbk(QStringLiteral("文1234\r\n"))));
    namecodes::boxChanged(codes, 1, QStringLiteral("文"), appDir.path());
    // Box 2 ignores the table, so 文 there leaves the second code empty while box 1 takes 1234 from
    // the record.
    namecodes::boxChanged(codes, 2, QStringLiteral("文"), appDir.path());
    QCOMPARE(codes, (NameCodes{QStringLiteral("1234"), QString(), QString(), QString()}));

    // Clearing or changing to an unknown character keeps the code.
    namecodes::boxChanged(codes, 1, QString(), appDir.path());
    // codes[0] is only replaced when the new text has a code of its own; neither the cleared box
    // nor the unrecorded 字 has one.
    namecodes::boxChanged(codes, 1, QStringLiteral("字"), appDir.path());
    QCOMPARE(codes[0], QStringLiteral("1234"));
}

void TestName::writeName_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QByteArray>("field");

    QTest::newRow("letters and digit") << QStringList{"A", "b", "3", ""} << "" << 1
                                       << QByteArray("\x82\x60\x82\x82\x82\x52\x00\x00", 8);
    QTest::newRow("亚 in boxes 2..4") << QStringList{"", "亚", "亚", "亚"} << "" << 4
                                     << QByteArray("\x00\x00\x88\x9F\x88\x9F\x88\x9F", 8);
    QTest::newRow("lower-case code") << QStringList{"亚", "", "", ""} << "亚88a0" << 2
                                    << QByteArray("\x88\xA0\x00\x00\x00\x00\x00\x00", 8);
    QTest::newRow("non-hex code") << QStringList{"文", "", "", ""} << "文GZ1f" << 3
                                 << QByteArray("\x00\x1F\x00\x00\x00\x00\x00\x00", 8);
    QTest::newRow("one-character code") << QStringList{"文", "", "", ""} << "文8" << 3
                                       << QByteArray("\x08\x08\x00\x00\x00\x00\x00\x00", 8);
    QTest::newRow("three-character code") << QStringList{"文", "", "", ""} << "文889" << 1
                                         << QByteArray("\x88\x89\x00\x00\x00\x00\x00\x00", 8);
}

void TestName::writeName()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, table);
    QFETCH(int, slot);
    QFETCH(QByteArray, field);

    QTemporaryDir appDir;
    // The table file is written even for rows with an empty table; it then holds just a line end,
    // so readTable finds an empty first line.
    QVERIFY(writeAll(appDir.filePath("mingzi.txt"), gbk(table + QStringLiteral("\r\n"))));
    NameCodes codes;
    // Feeding boxes 1 to 4 through boxChanged builds the codes the way the editor does, including
    // box 1's table lookup.
    for (int position = 1; position <= 4; ++position)
        namecodes::boxChanged(codes, position, boxes[position - 1], appDir.path());

    const QString save = appDir.filePath("save.bin");
    const QByteArray before = saveImage();
    QVERIFY(writeAll(save, before));
    SaveBackups backups(appDir.path());
    // std::nullopt means no message was returned, that is, the write went through.
    QCOMPARE(namewrite::writeName(save, paths::WinePrefixes(), slot, codes, backups), std::nullopt);

    // Exactly the eight bytes of the field change; the three after it belong to something else.
    QByteArray expected = before;
    // The expected bytes are the untouched image with only the slot's name field replaced. In the
    // letters row, A, b and 3 give 82 60, 82 82 and 82 52, and the empty fourth box gives 00 00.
    // The odd codes pin how text becomes bytes: GZ1f gives 00 1F, 889 gives 88 89, and a single 8
    // gives 08 08.
    expected.replace(savelayout::offsetOf(slot, savelayout::nameField), savelayout::nameLength, field);
    QCOMPARE(readAll(save), expected);
}

void TestName::writeNameRefusals_data()
{
    QTest::addColumn<QString>("saveName");   // the path text is AppDir + this
    QTest::addColumn<bool>("slotChosen");
    QTest::addColumn<QString>("message");    // empty: no message

    // An empty path is refused with this exact text whether or not a slot is chosen, so the path
    // check comes before the slot check.
    QTest::newRow("empty path") << QString() << true << QStringLiteral("请先填写游戏存档文件的路径！");
    QTest::newRow("empty path, no slot") << QString() << false << QStringLiteral("请先填写游戏存档文件的路径！");
    // With no slot chosen, the call returns no message at all, yet the file stays as it was, so an
    // empty result alone does not prove a write.
    QTest::newRow("no slot") << QStringLiteral("/save.bin") << false << QString();
    // The missing and directory rows only need their message to appear somewhere in the returned
    // text.
    QTest::newRow("missing") << QStringLiteral("/none.bin") << true << QStringLiteral("找不到");
    QTest::newRow("directory") << QStringLiteral("/folder") << true << QStringLiteral("无法写入");
}

void TestName::writeNameRefusals()
{
    QFETCH(QString, saveName);
    QFETCH(bool, slotChosen);
    QFETCH(QString, message);

    QTemporaryDir appDir;
    QVERIFY(writeAll(appDir.filePath("save.bin"), saveImage()));
    QVERIFY(QDir(appDir.path()).mkdir("folder"));
    // This listing is compared again at the end, to show that no backup folder or other file
    // appeared.
    const QStringList before = QDir(appDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    // An empty saveName stands for an empty path field, not for the temporary folder itself.
    const QString pathText = saveName.isEmpty() ? QString() : appDir.path() + saveName;
    SaveBackups backups(appDir.path());
    const NameCodes codes{QStringLiteral("8260"), QStringLiteral("8260"), QStringLiteral("8260"), QStringLiteral("8260")};
    const std::optional<Message> result = namewrite::writeName(pathText, paths::WinePrefixes(), slotChosen ? std::optional<int>(1) : std::nullopt,
                                                               codes, backups);
    if (message.isEmpty()) {
        QCOMPARE(result, std::nullopt);
    } else {
        QVERIFY(result);
        QVERIFY2(result->text.contains(message), qPrintable(result->text));
        QCOMPARE(result->title, QStringLiteral("错误"));
    }
    // With an empty path, the whole text must equal the message, not just contain it.
    if (saveName.isEmpty())
        QCOMPARE(result->text, message);

    // Nothing written, created or backed up.
    QCOMPARE(readAll(appDir.filePath("save.bin")), saveImage());
    QCOMPARE(QDir(appDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

// Two writes go through the same SaveBackups object. The first copies the save before changing it,
// the second adds no copy, and the later code 8281 ends up in the slot.
void TestName::writeNameBacksUpFirst()
{
    QTemporaryDir appDir;
    const QString save = appDir.filePath("save.bin");
    QVERIFY(writeAll(save, saveImage()));
    SaveBackups backups(appDir.path());
    NameCodes codes{QStringLiteral("8260")};

    QCOMPARE(namewrite::writeName(save, paths::WinePrefixes(), 1, codes, backups), std::nullopt);
    codes[0] = QStringLiteral("8281");
    QCOMPARE(namewrite::writeName(save, paths::WinePrefixes(), 1, codes, backups), std::nullopt);

    // One copy per run, holding the file as it was before the editor touched it.
    const QList<SaveBackups::Kept> copies = backups.copiesOf(save, paths::WinePrefixes());
    QCOMPARE(copies.size(), 1);
    QCOMPARE(readAll(copies.first().path), saveImage());
    // Only the first two bytes of slot 1's name are checked: the ones the changed first box
    // writes.
    QCOMPARE(readAll(save).mid(savelayout::offsetOf(1, savelayout::nameField), 2), QByteArray("\x82\x81"));
}

void TestName::writeNameStopsWhenBackupFails()
{
    QTemporaryDir appDir;
    const QString save = appDir.filePath("save.bin");
    QVERIFY(writeAll(save, saveImage()));
    // A regular file named backup takes the place the backup folder needs, so making the copy
    // fails.
    QVERIFY(writeAll(appDir.filePath("backup"), "a file where the backup folder belongs"));
    SaveBackups backups(appDir.path());

    const std::optional<Message> result = namewrite::writeName(save, paths::WinePrefixes(), 1, {QStringLiteral("8260")}, backups);
    QVERIFY(result);
    QCOMPARE(result->title, QStringLiteral("错误"));
    // The save must still match the image, showing that the write did not go ahead after the
    // failed backup.
    QCOMPARE(readAll(save), saveImage());
}

// Checks the shipped mingzi.txt in the source tree: one CRLF-terminated line of whole records,
// starting with 亚889F and holding more than 4500 of them.
void TestName::deliveredTable()
{
    const QByteArray bytes = readAll(QStringLiteral(EDITOR_SOURCE_DIR "/data/mingzi.txt"));
    QVERIFY(bytes.endsWith("\r\n"));
    // A single '\n' together with the CRLF ending means that all records sit on the first line,
    // the only line readTable reads.
    QCOMPARE(bytes.count('\n'), 1);
    const QString table = chartable::readTable(QStringLiteral(EDITOR_SOURCE_DIR "/data"));
    QCOMPARE(table.size() % chartable::recordLength, 0);
    QVERIFY(table.startsWith(QStringLiteral("亚889F")));
    QVERIFY2(table.size() / chartable::recordLength > 4500, qPrintable(QString::number(table.size() / 5)));

    // Every character once, every code a Shift JIS kanji that decodes back cleanly.
    QSet<QChar> seen;
    // Steps one record at a time: the character at i and its four-character code starting at i+1.
    for (qsizetype i = 0; i < table.size(); i += chartable::recordLength) {
        const QChar character = table[i];
        QVERIFY2(!seen.contains(character), qPrintable(QString(character)));
        seen.insert(character);
        const QString code = table.mid(i + 1, 4);
        bool ok = false;
        const uint value = code.toUInt(&ok, 16);
        // toUInt in base 16 reports non-hex text through ok, comparing with toUpper rejects
        // lower-case digits, and 0x8140 is the lowest value allowed.
        QVERIFY2(ok && code == code.toUpper() && value >= 0x8140, qPrintable(code));
        QStringDecoder sjis("Shift_JIS");
        const QString decoded = sjis.decode(QByteArray::fromHex(code.toLatin1()));
        // A valid double-byte code decodes to exactly one character; an invalid one sets hasError
        // or yields the replacement character.
        QVERIFY2(!sjis.hasError() && decoded.size() == 1 && decoded != QChar(QChar::ReplacementCharacter),
                 qPrintable(QString(character) + code));
        // JIS X 0208 only: the vendor rows (85-87, ED-FC) may be missing from the game's font.
        const uint lead = value >> 8;
        QVERIFY2((lead >= 0x81 && lead <= 0x84) || (lead >= 0x88 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA),
                 qPrintable(QString(character) + code));
        // A character Shift JIS holds itself is recorded with its own code, not a variant's.
        QStringEncoder ownEncoder("Shift_JIS");
        const QByteArray own = ownEncoder.encode(QString(character));
        // Only characters that Shift JIS encodes in two bytes, with a lead below 0xED, are held to
        // their own code; single bytes and failed encodings are skipped. 岩, for example, must be
        // recorded as 8AE2.
        if (!ownEncoder.hasError() && own.size() == 2 && (uchar(own[0]) < 0xED))
            QVERIFY2(own.toHex().toUpper() == code.toLatin1(), qPrintable(QString(character) + code));
    }
}

void TestName::deliveredCodes_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("japanese");   // what the code shows in the game; alternatives separated by |

    // Rows with an empty code only check what the recorded code decodes to, so any code that shows
    // one of the listed characters passes; 龙 accepts either of two.
    QTest::newRow("亚") << "亚" << "889F" << "亜";
    // Characters Shift JIS holds as themselves keep their own code.
    QTest::newRow("岩") << "岩" << "8AE2" << "岩";
    QTest::newRow("郁") << "郁" << "88E8" << "郁";
    QTest::newRow("范") << "范" << "E497" << "范";
    QTest::newRow("栗") << "栗" << "8C49" << "栗";
    QTest::newRow("后") << "后" << "8D40" << "后";
    QTest::newRow("征") << "征" << "" << "征";
    QTest::newRow("里") << "里" << "" << "里";
    QTest::newRow("发") << "发" << "94AD" << "発";
    QTest::newRow("云") << "云" << "895D" << "云";   // Shift JIS holds 云 itself
    QTest::newRow("赵") << "赵" << "E6E2" << "趙";
    QTest::newRow("龙") << "龙" << "" << "竜|龍";
    QTest::newRow("国") << "国" << "" << "国";
    QTest::newRow("张") << "张" << "" << "張";
    QTest::newRow("关") << "关" << "" << "関";
}

void TestName::deliveredCodes()
{
    QFETCH(QString, character);
    QFETCH(QString, code);
    QFETCH(QString, japanese);

    const QString table = chartable::readTable(QStringLiteral(EDITOR_SOURCE_DIR "/data"));
    const std::optional<QString> recorded = chartable::lookup(table, character);
    QVERIFY(recorded);
    if (!code.isEmpty())
        QCOMPARE(*recorded, code);
    QStringDecoder sjis("Shift_JIS");
    const QString decoded = sjis.decode(QByteArray::fromHex(recorded->toLatin1()));
    // Splitting on | gives the alternatives, and the decoded text must equal one of them.
    QVERIFY2(japanese.split(u'|').contains(decoded), qPrintable(decoded));
}

void TestName::addRecordKeepsOtherLines_data()
{
    QTest::addColumn<QByteArray>("before");   // mingzi.txt's bytes; null: no file
    QTest::addColumn<QString>("character");
    QTest::addColumn<QByteArray>("after");    // null: refused, the file unchanged
    // One null array serves both as "no file" in before and as "refused" in after.
    const QByteArray none;
    QTest::newRow("one line") << gbk(u"亚889F\r\n"_qs) << u"文"_qs << gbk(u"亚889F文1234\r\n"_qs);
    // Without a file, addRecord creates one holding the record and a CRLF.
    QTest::newRow("no file") << none << u"文"_qs << gbk(u"文1234\r\n"_qs);
    // A first line with no line end gains a CRLF after the new record.
    QTest::newRow("no line end") << gbk(u"亚889F"_qs) << u"文"_qs << gbk(u"亚889F文1234\r\n"_qs);
    QTest::newRow("second line kept") << gbk(u"亚889F\r\n第二行\r\n"_qs) << u"文"_qs
                                      << gbk(u"亚889F文1234\r\n第二行\r\n"_qs);
    // Here the first line's own LF ending is kept and no CR is added; only the first line gains
    // the record.
    QTest::newRow("LF line ends kept") << gbk(u"亚889F\n二\n三"_qs) << u"文"_qs << gbk(u"亚889F文1234\n二\n三"_qs);
    // An empty first line is where the table lives, so the record goes there and the old 亚 line
    // stays as a second line.
    QTest::newRow("empty first line") << gbk(u"\r\n亚889F\r\n"_qs) << u"文"_qs << gbk(u"文1234\r\n亚889F\r\n"_qs);
    // Sizes are given because the bytes include a zero. The row grows from 14 to 20 bytes, the six
    // bytes of the new record, with the later line copied byte for byte.
    QTest::newRow("later line not GBK, kept byte for byte")
        << QByteArray("\xD1\xC7" "889F\r\n\xFF\x80\x00\xFE\r\n", 14) << u"文"_qs
        << QByteArray("\xD1\xC7" "889F\xCE\xC4" "1234\r\n\xFF\x80\x00\xFE\r\n", 20);
    // A short last record: the new one goes before it, on a record boundary, so it is found.
    QTest::newRow("short last record") << gbk(u"亚889F字88\r\n二\r\n"_qs) << u"文"_qs
                                       << gbk(u"亚889F文1234字88\r\n二\r\n"_qs);
    // A short record of one character with no code at all also ends up after the new record.
    QTest::newRow("short record of one character") << gbk(u"亚889F字\r\n"_qs) << u"文"_qs
                                                   << gbk(u"亚889F文1234字\r\n"_qs);
    // ... unless it is a record of the same character: the last record of a character counts,
    // so the new one could never be found.
    QTest::newRow("short last record, same character") << gbk(u"亚889F文88\r\n"_qs) << u"文"_qs << none;
}

void TestName::addRecordKeepsOtherLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, character);
    QFETCH(QByteArray, after);
    QTemporaryDir appDir;
    const QString path = appDir.filePath("mingzi.txt");
    if (!before.isNull())
        QVERIFY(writeAll(path, before));

    // Every row adds the code 1234, so each expected file shows 1234 right after the character.
    const std::optional<Message> result = chartable::addRecord(appDir.path(), character, QStringLiteral("1234"));
    // A refusal must name both the file and the character, and must leave the file's bytes
    // unchanged.
    if (after.isNull()) {
        QVERIFY(result);
        QCOMPARE(result->title, QStringLiteral("错误"));
        QVERIFY2(result->text.contains("mingzi.txt") && result->text.contains(character), qPrintable(result->text));
        QCOMPARE(readAll(path), before);
        return;
    }
    QVERIFY2(!result, qPrintable(result ? result->text : QString()));
    QCOMPARE(readAll(path), after);
    // The name box finds the new record.
    QCOMPARE(chartable::lookup(chartable::readTable(appDir.path()), character), QStringLiteral("1234"));
}

void TestName::addRecordKeepsTableOnFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("link to device") << "device";
    QTest::newRow("link to FIFO") << "fifo";
    QTest::newRow("full disk") << "full";
}

// Each fault makes mingzi.txt something addRecord must not write through: a symlink to a device
// node, a symlink to a FIFO, or a file on a filesystem with no space left.
void TestName::addRecordKeepsTableOnFaults()
{
    QFETCH(QString, fault);
    QTemporaryDir dir;
    // FullDisk is declared outside the branches so that it lives for the whole test, because in
    // the full row appDir and the final read point into its mount.
    FullDisk disk;
    QString appDir = dir.path();
    const QString table = appDir + "/mingzi.txt";
    if (fault == "device") {
        // Making a device node needs privileges, so the row is skipped rather than failed when the
        // node cannot be made.
        if (!makeDeviceNode(dir.filePath("node")))
            QSKIP("cannot make a device node here (not root?)");
        QVERIFY(QFile::link(dir.filePath("node"), table));
    } else if (fault == "fifo") {
        QVERIFY(makeFifo(dir.filePath("node")));
        QVERIFY(QFile::link(dir.filePath("node"), table));
    } else {
        if (!disk.isMounted())
            QSKIP("cannot mount a small tmpfs here (not root?)");
        appDir = disk.filePath("app");
        QVERIFY(QDir().mkdir(appDir));
        // 3000 亚 characters plus CRLF make a GBK file of 6002 bytes. It is written before the disk
        // is filled, so it exists and any cut-short rewrite would show.
        QVERIFY(writeAll(appDir + "/mingzi.txt", gbk(QString(3000, u'亚') + "\r\n")));
        disk.fill();
    }
    const QByteArray before = fault == "full" ? readAll(appDir + "/mingzi.txt") : QByteArray();   // a FIFO would block

    const std::optional<Message> refused = chartable::addRecord(appDir, QStringLiteral("字"), QStringLiteral("8A9A"));
    QVERIFY(refused);
    QCOMPARE(refused->title, QStringLiteral("错误"));
    QVERIFY2(refused->text.contains("mingzi.txt"), qPrintable(refused->text));
    if (fault == "full") {
        QCOMPARE(readAll(appDir + "/mingzi.txt"), before);
    } else {
        // For the links, the link must still be a link and its target still not a regular file, so
        // nothing replaced them or wrote through them.
        QVERIFY(QFileInfo(table).isSymLink());
        QVERIFY(!QFileInfo(dir.filePath("node")).isFile());   // the node is still a node
    }
}

void TestName::boxNotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("own");    // empty: the text has no code
    QTest::addColumn<QString>("held");
    QTest::addColumn<bool>("marked");
    QTest::addColumn<QString>("toolTip");
    // The three-argument noteForBox takes the box text, the code that text has of its own, and the
    // code the box holds. A character without a code is marked, and its tool tip names the held
    // code, or 0000 when none is held; an empty box is not marked.
    QTest::newRow("letter") << "A" << "8260" << "8260" << false << "“A”的编码 8260";
    QTest::newRow("no code, earlier one kept") << "!" << "" << "889F" << true << "没有编码，将写入上一个字的编码 889F";
    QTest::newRow("no code, nothing kept") << "!" << "" << "" << true << "没有编码，将写入 0000（空）";
    QTest::newRow("empty box") << "" << "" << "8260" << false << "空：将写入编码 8260";
}

void TestName::boxNotes()
{
    QFETCH(QString, text);
    QFETCH(QString, own);
    QFETCH(QString, held);
    QFETCH(bool, marked);
    QFETCH(QString, toolTip);
    const namecodes::BoxNote note =
        namecodes::noteForBox(text, own.isEmpty() ? std::nullopt : std::optional<QString>(own), held);
    QCOMPARE(note.characterWithoutCode, marked);
    QCOMPARE(note.toolTip, toolTip);
}

void TestName::decodeName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("name");
    // Each pair of bytes is one box: 0000 gives an empty box, and the built-in codes give letters,
    // digits and 亚 back without any table.
    QTest::newRow("letters, digit, empty") << QByteArray("\x82\x60\x82\x82\x82\x52\x00\x00", 8) << ""
                                           << QStringList{"A", "b", "3", ""};
    QTest::newRow("亚 without a table") << QByteArray("\x88\x9F\x00\x00\x00\x00\x00\x00", 8) << ""
                                        << QStringList{"亚", "", "", ""};
    // Box 2 shows 字 from the table, so decoding uses the table in every box, unlike codeForBox.
    // The lower-case record 88a0 still matches the bytes 88 A0, and 1234, found nowhere, is shown
    // in brackets.
    QTest::newRow("table, lower-case code, unknown code")
        << QByteArray("\x8A\xE2\x88\xa0\x12\x34\x00\x00", 8) << "岩8AE2字88a0" << QStringList{"岩", "字", "[1234]", ""};
}

void TestName::decodeName()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, table);
    QFETCH(QStringList, name);
    const auto decoded = namecodes::decodeName(bytes, table);
    QCOMPARE(QStringList(decoded.begin(), decoded.end()), name);
}

void TestName::refusedCharacterSaysWhy_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("why");   // empty: none
    // Boxes 2 to 4 give this same text, naming the character, whenever the character has a table
    // record.
    const QString table = QStringLiteral("汉字列表 mingzi.txt 只用于第1个字：第2～4个字只能用字母、数字和“亚”，“岩”在这里没有编码。");
    QTest::newRow("box 2, a character of the table") << 2 << "岩" << table;
    QTest::newRow("box 4, a character of the table") << 4 << "岩" << table;
    // Box 3 with a character the table lacks gets a shorter reason, while box 1 gets one naming
    // the character and the button for adding it.
    QTest::newRow("box 3, a character the table lacks") << 3 << "阿" << "第2～4个字只能用字母、数字和“亚”。";
    QTest::newRow("box 1, a character the table lacks")
        << 1 << "阿" << "汉字列表 mingzi.txt 中没有“阿”，可以用“支持汉字列表”按钮加入它的编码。";
    // Rows where the box has a code give no reason and no mark.
    QTest::newRow("box 1, a character of the table") << 1 << "岩" << "";
    QTest::newRow("box 2, 亚") << 2 << "亚" << "";
    QTest::newRow("box 3, a letter") << 3 << "x" << "";
}

// A box that marks a character as having no code says why in its tool tip; boxes 2..4 do
// not consult the table, which the player cannot otherwise know.
void TestName::refusedCharacterSaysWhy()
{
    QFETCH(int, position);
    QFETCH(QString, text);
    QFETCH(QString, why);
    const QString table = QStringLiteral("岩8AE2");
    const std::optional<QString> own = namecodes::codeForBox(position, text, table);
    // The five-argument noteForBox also fills why. Its tool tip must equal the three-argument one,
    // so the position and table only add the reason and the mark.
    const namecodes::BoxNote note = namecodes::noteForBox(position, text, own, QStringLiteral("8260"), table);
    QCOMPARE(note.characterWithoutCode, !why.isEmpty());
    QCOMPARE(note.why, why);
    QCOMPARE(note.toolTip, namecodes::noteForBox(text, own, QStringLiteral("8260")).toolTip);
}

void TestName::readNameShowsTheSlotsName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("placeholders");   // what the empty boxes' held codes show
    // Box 1 is looked up through the table (8AE2 gives 岩), the other boxes through built-in codes,
    // and the fourth box is 0000.
    QTest::newRow("table, letter, 亚, empty") << QByteArray("\x8A\xE2\x82\x60\x88\x9F\x00\x00", 8)
                                             << QStringList{"岩", "A", "亚", ""} << QStringList{"8AE2", "8260", "889F", ""}
                                             << QStringList{"岩", "A", "亚", ""};
    // A1FE stands for no character: the box text stays empty, but the code is kept and the
    // placeholder shows it in brackets.
    QTest::newRow("a code no character stands for") << QByteArray("\x82\x60\xA1\xFE\x82\x61\x00\x00", 8)
                                                    << QStringList{"A", "", "B", ""} << QStringList{"8260", "A1FE", "8261", ""}
                                                    << QStringList{"A", "[A1FE]", "B", ""};
    QTest::newRow("no name") << QByteArray(8, '\0') << QStringList{"", "", "", ""} << QStringList{"", "", "", ""}
                             << QStringList{"", "", "", ""};
}

// A name read from a save shows its characters, and the codes behind the boxes are the
// slot's own: written back untouched, the name stays byte for byte what it was.
void TestName::readNameShowsTheSlotsName()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, placeholders);
    // readName returns texts, codes and a note for each box, all using the same table as the rows.
    const namecodes::ReadName name = namecodes::readName(bytes, QStringLiteral("岩8AE2"));
    QCOMPARE(QStringList(name.texts.begin(), name.texts.end()), texts);
    QCOMPARE(QStringList(name.codes.begin(), name.codes.end()), codes);
    // nameBytes turns the codes back into the same eight bytes, so writing the slot back unchanged
    // keeps the name exactly as it was.
    QCOMPARE(namewrite::nameBytes(name.codes), bytes);
    // Decoding the rebuilt bytes gives what the placeholders of the empty boxes show.
    const auto shown = namecodes::decodeName(namewrite::nameBytes(name.codes), QStringLiteral("岩8AE2"));
    QCOMPARE(QStringList(shown.begin(), shown.end()), placeholders);
    for (const namecodes::BoxNote &note : name.notes)
        QVERIFY2(!note.characterWithoutCode, qPrintable(note.toolTip));
    // What a box shows as its text takes, typed again into the box, the code it holds (box 1
    // through the table, boxes 2..4 for letters, digits and 亚).
    for (int n = 0; n < 4; ++n) {
        // Empty texts are skipped: codeForBox gives an empty box no code, yet such a box may hold
        // one, such as A1FE.
        if (!texts[n].isEmpty())
            QCOMPARE(namecodes::codeForBox(n + 1, texts[n], n == 0 ? QStringLiteral("岩8AE2") : QString()).value_or(QString()),
                     codes[n]);
    }
}

// Runs the tests without creating a QApplication, which none of them need.
QTEST_APPLESS_MAIN(TestName)
#include "tst_name.moc"
