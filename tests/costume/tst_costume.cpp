/*
 * Tests the costume operations: the text and bytes of the swap and backup batch scripts, the
 * refusals that stop them before anything is written, the parser that accepts only one narrow form
 * of copy line, the runner's report-line protocol, and the weapon fix that patches a four-byte
 * field of a model file. A RecordingLauncher takes the runner's place and records the scripts
 * started, the folders allowed and the kind of run, so what would run is checked without running
 * it. Script text is first compared on a fixed example AppDir and GameDir, then written for real
 * into temporary folders.
 */
#include "codepage.h"
#include "costumeops.h"
#include "costumerule.h"
#include "fakegame.h"
#include "fakeprefix.h"
#include "paths.h"
#include "recordinglauncher.h"
#include "roster.h"
#include "runnerreport.h"
#include "scriptline.h"
#include "scripttext.h"
#include "selectors.h"
#include "testbytes.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using costume::ScriptLine;

namespace {

// The documented example: AppDir C:\T, GameDir D:\G\, stem ab.
const QString exampleAppDir = QStringLiteral("C:\\T");
// The trailing backslash is part of the example: the expected lines join "media" straight onto it
// with no separator of their own.
const QString exampleGameDir = QStringLiteral("D:\\G\\");

// The game path is built as plain text, folder then executable name with nothing between, so the
// folder given must already end in a separator.
QString executableText(const QString &gameDir)
{
    return gameDir + FakeGame::executableName;
}

// Builds the exact bytes a script file should hold: each line encoded in code page 936 and ended
// with CR LF; every line passed here is expected to be encodable.
QByteArray scriptBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += *codepage::encode(line) + "\r\n";
    return bytes;
}

// The three scripts in the order a swap writes and starts them; the first is also the backup's
// only script.
QStringList scriptFiles(const QString &appDir)
{
    return {appDir + QStringLiteral("/fuzhuang.bat"), appDir + QStringLiteral("/fuzhuang2.bat"),
            appDir + QStringLiteral("/fuzhuang3.bat")};
}

} // namespace

class TestCostume : public QObject {
    Q_OBJECT
private slots:
    void swapScripts_data();
    void swapScripts();
    void backupScript();
    void percentIsDoubled();
    void refusals_data();
    void refusals();
    void unwritableScriptIsNamed();

    void scriptLines_data();
    void scriptLines();
    void scriptLineEnds();
    void reportLines();

    void weaponFix_data();
    void weaponFix();
    void weaponFixRefusals_data();
    void weaponFixRefusals();
};

void TestCostume::swapScripts_data()
{
    QTest::addColumn<int>("costume");
    QTest::addColumn<QStringList>("lines");
    // Each costume copies three files from a backup folder onto the game's model folder; only the
    // backup folder and the suffix added to the stem vary. For folder "\2\" and ".ini" suffix
    // "_M2.ini" the line is copy "C:\T\2\ab_M2.ini" "D:\G\media\data\model\ab.ini".
    const auto lines = [](const char *folder, const char *ini, const char *xkm, const char *xft) {
        const QString f = QString::fromLatin1(folder);
        return QStringList{
            QStringLiteral("copy \"C:\\T%1ab%2\" \"D:\\G\\media\\data\\model\\ab.ini\"").arg(f, QLatin1String(ini)),
            QStringLiteral("copy \"C:\\T%1ab%2\" \"D:\\G\\media\\data\\model\\ab.xkm\"").arg(f, QLatin1String(xkm)),
            QStringLiteral("copy \"C:\\T%1ab%2\" \"D:\\G\\media\\data\\model\\ab.xft\"").arg(f, QLatin1String(xft)),
        };
    };
    // The lines of each costume as the game's costume files need them, by costume value.
    const QList<QStringList> known = {
        lines("\\1\\", ".ini", ".xkm", ".xft"),
        lines("\\1\\", ".ini", ".xkm", "B.xft"),
        lines("\\1\\", "1.ini", "1.xkm", "1.xft"),
        lines("\\1\\", "1.ini", "1.xkm", "1B.xft"),
        lines("\\2\\", "_M2.ini", "_M2.xkm", "_M2.xft"),
        lines("\\2\\", "_M2.ini", "_M2.xkm", "_M2B.xft"),
    };
    // A row for every value the costume selector offers, so a value added there without the
    // lines it must write fails by its number.
    for (int costume = 1; costume <= selectors::maximum(selectors::Costume); ++costume)
        QTest::addRow("%d", costume) << costume << known.value(costume - 1);
}

void TestCostume::swapScripts()
{
    QFETCH(int, costume);
    QFETCH(QStringList, lines);
    // QList::value gives an empty list past the end of the table, so a selector value with no
    // known lines stops here with its number.
    QVERIFY2(!lines.isEmpty(), qPrintable(QStringLiteral("costume %1 has no known swap lines in this table").arg(costume)));
    QVERIFY2(costume <= costume::costumeCount, qPrintable(QStringLiteral("costume %1 has no row in the costume rule").arg(costume)));

    // The text to the character, on the documented example.
    for (int script = 0; script < 3; ++script)
        QCOMPARE(costume::swapLine(exampleAppDir, exampleGameDir, QStringLiteral("ab"), costume, script),
                 lines[script]);
    // Pins the exact length of the first line: 5 for "copy ", 15 for the quoted source, 1 blank
    // and 30 for the quoted target make 51.
    if (costume == 1)
        QCOMPARE(lines[0].size(), 51);

    // The files to the byte: one line each, code page 936, CR LF, written before any starts.
    QTemporaryDir appDir;
    RecordingLauncher launcher;
    // The same text as the example GameDir, so only the AppDir part of each expected line has to
    // be replaced.
    const QString gameDir = QStringLiteral("D:\\G\\");
    QCOMPARE(CostumeSwap(appDir.path(), executableText(gameDir), paths::WinePrefixes(), 5, QStringLiteral("ab"), costume, launcher),
             std::nullopt);
    const QStringList files = scriptFiles(appDir.path());
    for (int script = 0; script < 3; ++script) {
        QString line = lines[script];
        // The expected line is the example line with "C:\T" replaced by the temporary path exactly
        // as QTemporaryDir gives it.
        line.replace(exampleAppDir, appDir.path());
        QCOMPARE(readAll(files[script]), scriptBytes({line}));
    }
    // One start call receives all three scripts together, in order, each named by the AppDir and a
    // backslash.
    QCOMPARE(launcher.started.size(), 1);
    QCOMPARE(launcher.started[0], QStringList({appDir.path() + QStringLiteral("\\fuzhuang.bat"),
                                               appDir.path() + QStringLiteral("\\fuzhuang2.bat"),
                                               appDir.path() + QStringLiteral("\\fuzhuang3.bat")}));
    // The runner is held to the backup folders and the game's model folders.
    QCOMPARE(launcher.allowedFolders, QList<QStringList>({costume::copyFolders(appDir.path(), gameDir)}));
    QCOMPARE(launcher.runs, QList<costume::RunnerJob::Run>{costume::RunnerJob::Run::Swap});   // names the copy window
    // Every example line must also pass the same folder check the runner is held to, with no path
    // reported outside the copy folders.
    for (const QString &line : lines)
        QCOMPARE(costume::outsideFolders(costume::parseScriptLine(line), costume::copyFolders(exampleAppDir, exampleGameDir), paths::WinePrefixes()),
                 std::nullopt);
}

void TestCostume::backupScript()
{
    // The backup copies everything in the model folder into AppDir\1 and everything in its m2
    // folder into AppDir\2.
    const QStringList example = costume::backupScript(exampleAppDir, exampleGameDir);
    QCOMPARE(example, QStringList({QStringLiteral("copy \"D:\\G\\media\\data\\model\\*.*\" \"C:\\T\\1\\*.*\""),
                                   QStringLiteral("copy \"D:\\G\\media\\data\\model\\m2\\*.*\" \"C:\\T\\2\\*.*\"")}));
    // "copy ", the quoted model wildcard (27) and the quoted "C:\T\1\*.*" (12) with a blank make
    // 45; the second line adds "\m2", three more, for 48.
    QCOMPARE(example[0].size(), 45);
    QCOMPARE(example[1].size(), 48);

    // A swap's fuzhuang.bat is replaced whole by the two lines.
    QTemporaryDir appDir;
    RecordingLauncher launcher;
    // A stale script with an extra line, so the check below proves the file is replaced and not
    // appended to or partly overwritten.
    QVERIFY(writeAll(scriptFiles(appDir.path())[0], "copy \"x\" \"y\"\r\nleft over\r\n"));
    QCOMPARE(CostumeBackup(appDir.path(), executableText(exampleGameDir), paths::WinePrefixes(), launcher), std::nullopt);
    QCOMPARE(readAll(scriptFiles(appDir.path())[0]),
             scriptBytes(costume::backupScript(appDir.path(), exampleGameDir)));
    // A backup starts only the first script.
    QCOMPARE(launcher.started, QList<QStringList>({{appDir.path() + QStringLiteral("\\fuzhuang.bat")}}));
    QCOMPARE(launcher.runs, QList<costume::RunnerJob::Run>{costume::RunnerJob::Run::Backup});

    // The folders the runner is held to are exactly the ones the backup names.
    QCOMPARE(costume::copyFolders(exampleAppDir, exampleGameDir),
             QStringList({QStringLiteral("C:\\T\\1"), QStringLiteral("D:\\G\\media\\data\\model"), QStringLiteral("C:\\T\\2"),
                          QStringLiteral("D:\\G\\media\\data\\model\\m2")}));
    // As with the swap, the runner is held to the copy folders of the real AppDir, handed over
    // once.
    QCOMPARE(launcher.allowedFolders, QList<QStringList>({costume::copyFolders(appDir.path(), exampleGameDir)}));
    for (const QString &line : example)
        QCOMPARE(costume::outsideFolders(costume::parseScriptLine(line), costume::copyFolders(exampleAppDir, exampleGameDir), paths::WinePrefixes()),
                 std::nullopt);
}

void TestCostume::percentIsDoubled()
{
    // The command interpreter reads "%%" as "%" even inside quotes.
    QCOMPARE(costume::swapLine(QStringLiteral("C:\\50%"), QStringLiteral("D:\\%G%\\"), QStringLiteral("ab"), 1, 0),
             QStringLiteral("copy \"C:\\50%%\\1\\ab.ini\" \"D:\\%%G%%\\media\\data\\model\\ab.ini\""));
    // Parsing undoes the doubling: a backup line built for AppDir "C:\%T%" and GameDir "D:\G%\"
    // gives back single percents, and the wildcard ending is gone from both paths.
    const ScriptLine parsed = costume::parseScriptLine(
        costume::backupScript(QStringLiteral("C:\\%T%"), QStringLiteral("D:\\G%\\"))[0]);
    QCOMPARE(parsed.source, QStringLiteral("D:\\G%\\media\\data\\model"));
    QCOMPARE(parsed.target, QStringLiteral("C:\\%T%\\1"));
}

void TestCostume::refusals_data()
{
    QTest::addColumn<QString>("appSub");      // appended to the temporary AppDir
    QTest::addColumn<QString>("gameExe");     // Text7
    QTest::addColumn<int>("appearance");
    QTest::addColumn<QString>("expected");    // a part of the message
    const QString exe = FakeGame::executableName;
    QTest::newRow("empty game path") << "" << "" << 5 << "请先填写游戏执行文件的路径！";
    // Named by the row, this path is refused as too short; the message needs only to contain "太短".
    QTest::newRow("game path too short") << "" << "D:\\G\\Varnow.exe" << 5 << "太短";
    QTest::newRow("quote in game path") << "" << "D:\\a\"b\\" + exe << 5 << "双引号";
    QTest::newRow("quote in AppDir") << "/q\"uote" << "D:\\G\\" + exe << 5 << "双引号";
    // The folder name holds a character code page 936 cannot encode, so the scripts could not be
    // written in that code page.
    QTest::newRow("not in code page 936") << "" << "D:\\\u0e01\\" + exe << 5 << "GBK";
    // Appearances 42 and 43 are refused for the swap whatever the paths are.
    QTest::newRow("new male") << "" << "D:\\G\\" + exe << 42 << "新男、新女没有自己的模型文件";
    QTest::newRow("new female") << "" << "D:\\G\\" + exe << 43 << "新男、新女没有自己的模型文件";
}

void TestCostume::refusals()
{
    QFETCH(QString, appSub);
    QFETCH(QString, gameExe);
    QFETCH(int, appearance);
    QFETCH(QString, expected);

#ifdef Q_OS_WIN
    // The row needs a folder named with a double quote, which the platform's file system refuses
    // to create.
    if (appSub.contains(u'"'))
        QSKIP("a Windows folder name cannot hold a double quote");
#endif
    QTemporaryDir dir;
    const QString appDir = dir.path() + appSub;
    QVERIFY(QDir().mkpath(appDir));
    RecordingLauncher launcher;
    const std::optional<Message> swap = CostumeSwap(appDir, gameExe, paths::WinePrefixes(), appearance, QStringLiteral("ab"), 1, launcher);
    QVERIFY(swap);
    QVERIFY2(swap->text.contains(expected), qPrintable(swap->text));
    QCOMPARE(swap->title, QStringLiteral("错误"));
    // The backup takes no appearance, so only the path rows check it, and for them it must refuse
    // with exactly the swap's text.
    if (appearance < 42) {
        const std::optional<Message> backup = CostumeBackup(appDir, gameExe, paths::WinePrefixes(), launcher);
        QVERIFY(backup);
        QCOMPARE(backup->text, swap->text);
    }
    // No script is written and nothing starts.
    for (const QString &file : scriptFiles(appDir))
        QVERIFY(!QFileInfo::exists(file));
    QVERIFY(launcher.started.isEmpty());
}

void TestCostume::unwritableScriptIsNamed()
{
    QTemporaryDir appDir;
    RecordingLauncher launcher;
    // A folder where fuzhuang2.bat belongs: the first script is written, then the swap stops.
    QVERIFY(QDir(appDir.path()).mkdir(QStringLiteral("fuzhuang2.bat")));
    const std::optional<Message> problem =
        CostumeSwap(appDir.path(), exampleGameDir + FakeGame::executableName, paths::WinePrefixes(), 0, QStringLiteral("ab"), 1, launcher);
    QVERIFY(problem);
    // The message names the path that could not be written, in native separators.
    QVERIFY2(problem->text.contains(QDir::toNativeSeparators(appDir.path() + QStringLiteral("/fuzhuang2.bat"))), qPrintable(problem->text));
    // The first script stays written and the third was never attempted, so the scripts are written
    // one by one and writing stops at the first failure.
    QVERIFY(QFileInfo::exists(scriptFiles(appDir.path())[0]));
    QVERIFY(!QFileInfo::exists(scriptFiles(appDir.path())[2]));
    QVERIFY(launcher.started.isEmpty());

    // A launcher without its runner says what to install.
    QDir(appDir.path()).rmdir(QStringLiteral("fuzhuang2.bat"));
    // A launcher pointed at a runner path with nothing there; the backup's message must ask for a
    // reinstall.
    costume::RunnerLauncher missing(appDir.path() + QStringLiteral("/no-runner"), nullptr);
    const std::optional<Message> noRunner =
        CostumeBackup(appDir.path(), exampleGameDir + FakeGame::executableName, paths::WinePrefixes(), missing);
    QVERIFY(noRunner);
    QVERIFY2(noRunner->text.contains(QStringLiteral("重新安装")), qPrintable(noRunner->text));
}

void TestCostume::scriptLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");   // ScriptLine::Kind
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("wildcard");
    using K = ScriptLine::Kind;
    QTest::newRow("file") << "copy \"C:\\T\\1\\ab.ini\" \"D:\\G\\media\\data\\model\\ab.ini\"" << int(K::Copy)
                          << "C:\\T\\1\\ab.ini" << "D:\\G\\media\\data\\model\\ab.ini" << false;
    // A folder copy ends both paths in "\*.*": the wildcard is stripped from each path and
    // recorded in the wildcard flag.
    QTest::newRow("folder") << "copy \"D:\\G\\m\\*.*\" \"C:\\T\\1\\*.*\"" << int(K::Copy) << "D:\\G\\m" << "C:\\T\\1" << true;
    // The keyword matches in any case, and blanks and tabs around and between the parts are
    // allowed; blanks inside quotes stay in the path.
    QTest::newRow("blanks and case") << "  COPY   \"a b\"\t\"c 中文\"  " << int(K::Copy) << "a b" << "c 中文" << false;
    // A doubled percent reads as a single one; a lone percent is refused, as the "lone percent"
    // row shows.
    QTest::newRow("percent") << "copy \"a%%b\" \"%%c\"" << int(K::Copy) << "a%b" << "%c" << false;
    QTest::newRow("empty") << "" << int(K::Blank) << "" << "" << false;
    QTest::newRow("blanks") << " \t " << int(K::Blank) << "" << "" << false;
    // From here on every row departs from the one accepted form: the keyword, then exactly two
    // quoted non-empty paths separated by blanks, with both or neither ending in "\*.*".
    QTest::newRow("other command") << "del \"a\"" << int(K::Refused) << "" << "" << false;
    QTest::newRow("copy alone") << "copy" << int(K::Refused) << "" << "" << false;
    QTest::newRow("copyx") << "copyx \"a\" \"b\"" << int(K::Refused) << "" << "" << false;
    QTest::newRow("unquoted") << "copy a b" << int(K::Refused) << "" << "" << false;
    QTest::newRow("option") << "copy /y \"a\" \"b\"" << int(K::Refused) << "" << "" << false;
    QTest::newRow("one path") << "copy \"a\"" << int(K::Refused) << "" << "" << false;
    QTest::newRow("unclosed") << "copy \"a\" \"b" << int(K::Refused) << "" << "" << false;
    QTest::newRow("no blank between") << "copy \"a\"\"b\"" << int(K::Refused) << "" << "" << false;
    QTest::newRow("three paths") << "copy \"a\" \"b\" \"c\"" << int(K::Refused) << "" << "" << false;
    QTest::newRow("chained") << "copy \"a\" \"b\" & del x" << int(K::Refused) << "" << "" << false;
    QTest::newRow("lone percent") << "copy \"%PATH%\" \"b\"" << int(K::Refused) << "" << "" << false;
    QTest::newRow("wildcard onto file") << "copy \"a\\*.*\" \"b\"" << int(K::Refused) << "" << "" << false;
    QTest::newRow("file onto wildcard") << "copy \"a\" \"b\\*.*\"" << int(K::Refused) << "" << "" << false;
    QTest::newRow("other wildcard") << "copy \"a\\*.ini\" \"b\\*.*\"" << int(K::Refused) << "" << "" << false;
    QTest::newRow("empty path") << "copy \"\" \"b\"" << int(K::Refused) << "" << "" << false;
}

void TestCostume::scriptLines()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    const ScriptLine parsed = costume::parseScriptLine(line);
    QCOMPARE(int(parsed.kind), kind);
    if (parsed.kind == ScriptLine::Kind::Refused) {
        // A refused line must give a reason; its paths are not checked.
        QVERIFY(!parsed.reason.isEmpty());
        return;
    }
    QTEST(parsed.source, "source");
    QTEST(parsed.target, "target");
    QTEST(parsed.wildcard, "wildcard");
}

void TestCostume::scriptLineEnds()
{
    // CR LF, LF and a lone CR all end a line; a final line end adds no empty line, but an empty
    // line before it is kept, so "a\r\n\r\n" gives "a" and "".
    QCOMPARE(codepage::lines(QStringLiteral("a\r\nb\nc\rd\r\n")), QStringList({"a", "b", "c", "d"}));
    QCOMPARE(codepage::lines(QStringLiteral("a")), QStringList({"a"}));
    QCOMPARE(codepage::lines(QStringLiteral("a\r\n\r\n")), QStringList({"a", ""}));
}

void TestCostume::reportLines()
{
    using costume::RunnerReport;
    // The line builders return a line with its ending; chopped(1) drops that last byte before the
    // text is parsed as UTF-8.
    const auto parse = [](const QByteArray &line) {
        return costume::parseReportLine(QString::fromUtf8(line.chopped(1)));
    };
    QCOMPARE(parse(costume::totalLine(2000)).total, 2000);
    const RunnerReport copied = parse(costume::copiedLine(QStringLiteral("C:\\中 文\\ab.ini")));
    QCOMPARE(copied.kind, RunnerReport::Kind::Copied);
    QCOMPARE(copied.what, QStringLiteral("C:\\中 文\\ab.ini"));
    // A tab in the path stays in the path; a line end in a reason cannot break the protocol.
    const RunnerReport failed = parse(costume::failedLine(QStringLiteral("a\tb"), QStringLiteral("why\nnot")));
    QCOMPARE(failed.kind, RunnerReport::Kind::Failed);
    QCOMPARE(failed.what, QStringLiteral("a\tb"));
    // The line end in the reason comes back as a blank, so a report stays one line.
    QCOMPARE(failed.why, QStringLiteral("why not"));
    // A total that is not a number and an unknown keyword both parse as Unknown rather than
    // failing.
    QCOMPARE(costume::parseReportLine(u"total x").kind, RunnerReport::Kind::Unknown);
    QCOMPARE(costume::parseReportLine(u"hello").kind, RunnerReport::Kind::Unknown);
}

void TestCostume::weaponFix_data()
{
    QTest::addColumn<int>("weapon");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("throughDrive");   // the game path as Wine names it: G:\VarnowCustomOfficer.exe
    // Each row maps a weapon value to the code written into the model file; weapons 39 and 40
    // share code 0x21.
    QTest::newRow("0") << 0 << 0x53 << false;
    QTest::newRow("8") << 8 << 0x57 << false;
    QTest::newRow("39") << 39 << 0x21 << false;
    QTest::newRow("40") << 40 << 0x21 << false;
    QTest::newRow("46") << 46 << 0x56 << false;
    QTest::newRow("2") << 2 << 0x54 << false;
    QTest::newRow("4") << 4 << 0x55 << false;
    QTest::newRow("8, game on a drive of a Wine prefix") << 8 << 0x57 << true;
}

void TestCostume::weaponFix()
{
    QFETCH(int, weapon);
    QFETCH(int, code);
    QFETCH(bool, throughDrive);
#ifdef Q_OS_WIN
    if (throughDrive)
        QSKIP("drive letters are the platform's own");
#endif
    QTemporaryDir root;
    const FakeGame game(root.path());
    QVERIFY2(game.isValid(), qPrintable(game.errorString()));
    QTemporaryDir wine;
    const FakeWinePrefix prefix(wine.path());
    // The prefix gets drive g mapped onto the fake game's root, so "G:\" plus the executable name
    // reaches the same file through the prefix.
    QVERIFY(prefix.isValid() && prefix.addDrive(u'g', game.root()));
    const paths::WinePrefixes prefixes{{prefix.root()}};
    const QString gameText = throughDrive ? QStringLiteral("G:\\") + FakeGame::executableName
                                          : QDir::toNativeSeparators(game.executablePath());
    // Roster entry 7 gives the stem, and 7 is also the appearance passed to the fix.
    const QString stem = OfficerRoster().at(7).modelStem;
    const QString model = game.modelFilePath(stem + QStringLiteral(".ini"));
    QByteArray before = readAll(model);
    // Setting a high byte of the field first proves the fix writes all four bytes, not just the
    // first.
    before[0x85] = 0x7F;   // the three high bytes of the field are cleared too

    QVERIFY(writeAll(model, before));
    QCOMPARE(::WeaponFix(gameText, prefixes, 7, stem, weapon), std::nullopt);
    const QByteArray after = readAll(model);
    QCOMPARE(after.size(), before.size());
    // The field at 0x84 holds the code in its first byte and zeros in the other three: weapon 8
    // gives 57 00 00 00.
    QCOMPARE(after.mid(0x84, 4), QByteArray::fromHex(QByteArray::number(code, 16) + "000000"));
    // Same size and no changed byte outside 0x84 to 0x87: the fix touches only that field.
    for (qint64 offset : differences(before, after))
        QVERIFY2(offset >= 0x84 && offset < 0x88, qPrintable(QString::number(offset, 16)));
}

void TestCostume::weaponFixRefusals_data()
{
    QTest::addColumn<int>("length");      // of the model file; -1: missing
    QTest::addColumn<int>("appearance");
    QTest::addColumn<QString>("expected");
    QTest::newRow("missing") << -1 << 7 << "找不到模型文件";
    // 0x87 is 135 bytes, one short of the 136 the field needs, since it ends at 0x84 + 4.
    QTest::newRow("shorter than the field") << 0x87 << 7 << "不足 136 字节";
    QTest::newRow("empty") << 0 << 7 << "不足 136 字节";
    // Appearance 42 is refused even with a model file long enough.
    QTest::newRow("new male") << 0x100 << 42 << "不能修正武器位置";
}

void TestCostume::weaponFixRefusals()
{
    QFETCH(int, length);
    QFETCH(int, appearance);
    QFETCH(QString, expected);
    QTemporaryDir root;
    const FakeGame game(root.path());
    const QString stem = OfficerRoster().at(7).modelStem;
    const QString model = game.modelFilePath(stem + QStringLiteral(".ini"));
    // A length of -1 removes the stock model file; any other length cuts its stock content to that
    // many bytes.
    if (length < 0)
        QVERIFY(QFile::remove(model));
    else
        QVERIFY(writeAll(model, FakeGame::modelFileContent(stem + QStringLiteral(".ini")).left(length)));

    const std::optional<Message> problem = ::WeaponFix(game.executablePath(), paths::WinePrefixes(), appearance, stem, 0);
    QVERIFY(problem);
    QVERIFY2(problem->text.contains(expected), qPrintable(problem->text));
    // Never created, never lengthened, never changed.
    QCOMPARE(QFileInfo::exists(model), length >= 0);
    if (length >= 0)
        QCOMPARE(readAll(model), FakeGame::modelFileContent(stem + QStringLiteral(".ini")).left(length));
}

QTEST_GUILESS_MAIN(TestCostume)
#include "tst_costume.moc"
