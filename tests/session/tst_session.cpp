// The editing session without a window: what a load keeps, what a commit writes and in which
// order, and the name codes.

#include "appdirfixture.h"
#include "chartable.h"
#include "editingsession.h"
#include "fakegame.h"
#include "fakeprefix.h"
#include "fileaccess.h"
#include "faultfiles.h"
#include "faultspot.h"
#include "recordinglauncher.h"
#include "roster.h"
#include "sessiontexts.h"
#include "testbytes.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <functional>

using namespace savelayout;

Q_DECLARE_METATYPE(faults::Condition)
Q_DECLARE_METATYPE(pictures::Region)

namespace {

// A launcher that remembers the save file as it was when the swap scripts were started.
class SnapshotLauncher : public RecordingLauncher {
public:
    explicit SnapshotLauncher(QString savePath) : m_savePath(std::move(savePath)) {}
    std::optional<Message> start(const QStringList &scriptPaths, costume::RunnerJob::Run run) override
    {
        saveAtStart = readAll(m_savePath);
        return RecordingLauncher::start(scriptPaths, run);
    }
    QByteArray saveAtStart;

private:
    QString m_savePath;
};

// A session on the fake game install, with the paths set as the window sets them.
struct Fixture {
    QTemporaryDir gameRoot;
    FakeGame game{gameRoot.path()};
    FakeAppDir appDir;
    EditingSession session{appDir.path()};

    Fixture()
    {
        session.setGamePath(game.executablePath());
        session.changeSavePath(game.savePath());
        // What start-up does before it chooses slot 1: every selector shows position 0.
        for (int s = 1; s <= selectors::count; ++s)
            session.select(s, 0);
    }
    QByteArray save() const { return readAll(game.savePath()); }
    // The session starts its scripts through this launcher from now on (it owns it).
    template <typename Launcher, typename... Arguments> Launcher &useLauncher(Arguments &&...arguments)
    {
        auto *launcher = new Launcher(std::forward<Arguments>(arguments)...);
        session.useScriptLauncher(launcher);
        return *launcher;
    }

    // A costume backup of the appearance's model files was made, as a swap needs.
    bool keepCostumes(int appearance) const
    {
        return game.keepCostumesIn(appDir.path(), OfficerRoster().at(appearance).modelStem);
    }
};

// The positions of the selectors that show the slot values (1..10), and the positions a
// slot's values give them.
QList<int> positionsOf(const EditingSession &session)
{
    QList<int> positions;
    for (int e = 0; e < EntryCount; ++e)
        positions.append(session.position(e + 1));
    return positions;
}

QList<int> positionsOf(const SlotValues &values)
{
    QList<int> positions(EntryCount);
    for (int e = 0; e < EntryCount; ++e)
        positions[selectors::selectorOf(Entry(e)) - 1] = values[std::size_t(e)];
    return positions;
}

const Message missingSave{QStringLiteral("存档文件不存在！"), QStringLiteral("错误")};

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void loading_data();
    void loading();
    void savePathChangeLoadsChosenSlot();
    void valueBeyondRangeIsKept();
    void appearanceSetsStem();

    void commitOrder_data();
    void commitOrder();
    void noteNamesTheBackupOnce();
    void writeOpensTheSaveOnce_data();
    void writeOpensTheSaveOnce();
    void readingOpensTheSaveOnce_data();
    void readingOpensTheSaveOnce();

    void nameCodes_data();
    void nameCodes();
    void nameWrite();
    void placeholdersFollowTheCodes();
    void nameBoxesFollowTheSlot_data();
    void nameBoxesFollowTheSlot();
    void writesIntoTheWrongFileAreRefused_data();
    void writesIntoTheWrongFileAreRefused();
    void otherFileShowsNoSlot();
    void gamePathProblemStopsGameOperations_data();
    void gamePathProblemStopsGameOperations();
    void pathsInMessagesUseOneSeparator_data();
    void pathsInMessagesUseOneSeparator();
    void importNamesThePictureBoxFirst_data();
    void importNamesThePictureBoxFirst();
    void keptCopiesListedAndRestored();
    void pictureWritesAnswerAsOutcomes_data();
    void pictureWritesAnswerAsOutcomes();
    void pictureWritesOpenTheArchiveOnce_data();
    void pictureWritesOpenTheArchiveOnce();

    void unreadSlotIsNeverWritten_data();
    void unreadSlotIsNeverWritten();
    void swapWithoutCostumeBackupWritesNothing_data();
    void swapWithoutCostumeBackupWritesNothing();
    void modelFilesFollowTheShownOfficer_data();
    void modelFilesFollowTheShownOfficer();
    void byteEditIntoShownSlotIsKept_data();
    void byteEditIntoShownSlotIsKept();
    void byteEditKeepsPendingChanges_data();
    void byteEditKeepsPendingChanges();
    void writesGoOnlyIntoTheFileTheSlotCameFrom_data();
    void writesGoOnlyIntoTheFileTheSlotCameFrom();
    void writesNameWhatStandsInTheSavesPlace_data();
    void writesNameWhatStandsInTheSavesPlace();

    void unwritableProgramFolderIsNamed_data();
    void unwritableProgramFolderIsNamed();
    void pathsRoundTrip();
    void gameFilesWithOtherNamesAskFirst_data();
    void gameFilesWithOtherNamesAskFirst();
    void drivesGoThroughTheSessionsOwnPrefixes_data();
    void drivesGoThroughTheSessionsOwnPrefixes();
};

void TestSession::loading_data()
{
    QTest::addColumn<int>("length");   // of the save; -1: no file
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("loaded");   // false: no values taken (a file too short shows a blank slot)
    for (int slot = 1; slot <= slotCount; ++slot)
        QTest::addRow("slot %d", slot) << FakeGame::saveLength << slot << true;
    QTest::newRow("missing file") << -1 << 1 << false;
    QTest::newRow("empty file") << 0 << 1 << false;
    QTest::newRow("one byte short of slot 4") << int(minimumLength(4) - 1) << 4 << false;
    QTest::newRow("long enough for slot 3") << int(minimumLength(4) - 1) << 3 << true;
}

void TestSession::loading()
{
    QFETCH(int, length);
    QFETCH(int, slot);
    QFETCH(bool, loaded);
    Fixture f;
    if (length < 0)
        QVERIFY(QFile::remove(f.game.savePath()));
    else
        QVERIFY(writeAll(f.game.savePath(), FakeGame::defaultSaveBytes().left(length)));

    const std::optional<SlotShow> shown = f.session.chooseSlot(slot);
    QCOMPARE(f.session.chosenSlot(), slot);   // chosen, whether or not it loads
    QCOMPARE(shown.has_value() && !shown->tooShort, loaded);
    QCOMPARE(shown.has_value(), length >= 0);   // a readable file shows the slot, or that it is too short
    QCOMPARE(f.session.missingSaveMessage(), length < 0 ? std::optional<Message>(missingSave) : std::nullopt);
    const SlotValues expected = loaded ? FakeGame::slotValues(slot) : SlotValues{};
    QCOMPARE(f.session.slotValues(), expected);
    QCOMPARE(positionsOf(f.session), positionsOf(expected));
    QCOMPARE(QFile::exists(f.game.savePath()), length >= 0);   // loading never creates a file
    if (!loaded)
        return;

    // Every selector of a slot value moves, in the order 1..10, and its label says what it shows.
    QCOMPARE(shown->selectors.size(), EntryCount);
    for (int i = 0; i < EntryCount; ++i) {
        const SelectorShow &s = shown->selectors[i];
        QCOMPARE(s.selector, i + 1);
        QCOMPARE(s.moveTo, std::optional<int>(f.session.position(s.selector)));
        QCOMPARE(s.label, selectors::text(s.selector, *s.moveTo));
    }
    QVERIFY(!shown->outOfRange);
}

void TestSession::savePathChangeLoadsChosenSlot()
{
    Fixture f;
    // Before a slot is chosen, a new path only reads the save.
    SaveRead read = f.session.changeSavePath(f.game.savePath());
    QVERIFY(read.readable && !read.slot);
    QCOMPARE(f.session.slotValues(), SlotValues{});

    QVERIFY(f.session.chooseSlot(2));
    QByteArray other = FakeGame::defaultSaveBytes();
    other[offsetOf(2, valueFields[Life])] = char(111);
    const QString otherPath = f.gameRoot.filePath("other.sav");
    QVERIFY(writeAll(otherPath, other));
    read = f.session.changeSavePath(otherPath);
    QVERIFY(read.readable && read.slot);
    SlotValues expected = FakeGame::slotValues(2);
    expected[Life] = 111;
    QCOMPARE(f.session.slotValues(), expected);

    // A path that names no readable file changes nothing but the path.
    read = f.session.changeSavePath(f.gameRoot.filePath("missing.sav"));
    QVERIFY(!read.readable && !read.slot);
    QCOMPARE(f.session.slotValues(), expected);
    QCOMPARE(f.session.missingSaveMessage(), std::optional<Message>(missingSave));
    QVERIFY(!QFile::exists(f.gameRoot.filePath("missing.sav")));
}

void TestSession::valueBeyondRangeIsKept()
{
    Fixture f;
    QByteArray save = FakeGame::defaultSaveBytes();
    save[offsetOf(1, valueFields[Appearance])] = char(48);
    save[offsetOf(1, valueFields[Life])] = char(250);
    QVERIFY(writeAll(f.game.savePath(), save));
    QVERIFY(f.session.chooseSlot(3));   // the selectors show slot 3 first
    const QList<int> slot3 = positionsOf(f.session);
    const QString slot3Stem = f.session.modelStem();

    const std::optional<SlotShow> shown = f.session.chooseSlot(1);
    QVERIFY(shown);
    SlotValues expected = FakeGame::slotValues(1);
    expected[Appearance] = 48;
    expected[Life] = 250;
    QCOMPARE(f.session.slotValues(), expected);
    // The two stay where they were; every other selector shows slot 1's own value.
    QList<int> positions = positionsOf(expected);
    positions[selectors::Appearance - 1] = slot3[selectors::Appearance - 1];
    positions[selectors::Life - 1] = slot3[selectors::Life - 1];
    QCOMPARE(positionsOf(f.session), positions);
    QCOMPARE(shown->selectors[selectors::Appearance - 1].moveTo, std::nullopt);
    // A short mark fits the label's place; the full text is its tool tip.
    QCOMPARE(shown->selectors[selectors::Appearance - 1].label, QStringLiteral("48！"));
    QCOMPARE(shown->selectors[selectors::Life - 1].label, QStringLiteral("250！"));
    QCOMPARE(f.session.label(selectors::Life), QStringLiteral("250！"));
    QCOMPARE(f.session.labelToolTip(selectors::Life), QStringLiteral("250（超出范围）"));
    QCOMPARE(f.session.labelToolTip(selectors::Peerless), QString());
    QVERIFY(!shown->showsAppearance());
    QVERIFY(f.session.keepsLoadedValue(selectors::Life) && !f.session.keepsLoadedValue(selectors::Peerless));
    QCOMPARE(f.session.modelStem(), slot3Stem);
    QVERIFY(shown->outOfRange);
    QVERIFY2(shown->outOfRange->text.contains("自建武将1") && shown->outOfRange->text.contains("48")
                 && shown->outOfRange->text.contains("250"),
             qPrintable(shown->outOfRange->text));

    // An unchanged commit writes the loaded bytes back.
    f.useLauncher<RecordingLauncher>();
    QCOMPARE(f.session.commit().message, std::nullopt);
    for (const Field field : valueFields)
        QCOMPARE(f.save()[offsetOf(1, field)], save[offsetOf(1, field)]);

    // Moving the selector replaces the kept value.
    QCOMPARE(f.session.select(selectors::Life, 100), QStringLiteral("100"));
    QVERIFY(!f.session.keepsLoadedValue(selectors::Life));
    QCOMPARE(f.session.slotValues()[Life], 100);

    // A slot whose values fit clears the marks.
    QVERIFY(f.session.chooseSlot(2));
    QVERIFY(!f.session.keepsLoadedValue(selectors::Appearance));
    QCOMPARE(f.session.label(selectors::Appearance), selectors::text(selectors::Appearance, 42));
}

void TestSession::appearanceSetsStem()
{
    Fixture f;
    for (int v = 0; v <= selectors::maximum(selectors::Appearance); ++v) {
        QCOMPARE(f.session.select(selectors::Appearance, v), selectors::text(selectors::Appearance, v));
        QCOMPARE(f.session.slotValues()[Appearance], v);
        // The custom bodies keep the stem of the last stock appearance.
        QCOMPARE(f.session.modelStem(), OfficerRoster().at(std::min(v, rosterSize - 1)).modelStem);
    }
    // A position beyond the range changes nothing.
    QCOMPARE(f.session.select(selectors::Gender, 2), selectors::text(selectors::Gender, 0));
    QCOMPARE(f.session.position(selectors::Gender), 0);
}

// The check, the kept copy and the write go through one open of the save: a second open would
// be a chance for another file to take its place in between, and a cost on every write.
void TestSession::writeOpensTheSaveOnce_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("earlierCommits");   // 0: this write keeps the first copy of the run
    QTest::addColumn<int>("opens");
    QTest::newRow("commit that keeps a copy") << "commit" << 0 << 1;
    QTest::newRow("commit after the copy was kept") << "commit" << 1 << 1;
    QTest::newRow("name write that keeps a copy") << "name" << 0 << 1;
    QTest::newRow("name write after the copy was kept") << "name" << 1 << 1;
    QTest::newRow("byte edit that keeps a copy") << "byte" << 0 << 1;
    QTest::newRow("byte edit after the copy was kept") << "byte" << 1 << 1;
    // The copy replaces the save whole: the chosen slot is read back from the file that took
    // its place, which is a new file and needs an open of its own.
    QTest::newRow("kept copy put back") << "restore" << 1 << 2;
}

// Each keystroke in the save box, each slot chosen, and the question why the save box names
// no save, check and read the save through one open.
void TestSession::readingOpensTheSaveOnce_data()
{
    QTest::addColumn<QString>("reading");
    QTest::newRow("save path typed") << "typed";
    QTest::newRow("slot chosen") << "chosen";
    QTest::newRow("why no save is shown") << "missing";
}

void TestSession::readingOpensTheSaveOnce()
{
    QFETCH(QString, reading);
    Fixture f;
    QVERIFY(f.session.chooseSlot(2));
    int opens = 0;
    const QString save = QFileInfo(f.game.savePath()).absoluteFilePath();
    fileaccess::setBeforeOpenHook([&](const QString &fsPath) { opens += QFileInfo(fsPath).absoluteFilePath() == save; });
    const auto cleanup = qScopeGuard([] { fileaccess::setBeforeOpenHook({}); });
    std::optional<SlotShow> shown;
    std::optional<Message> missing;
    if (reading == "typed") {
        const SaveRead read = f.session.changeSavePath(f.game.savePath());
        QVERIFY(read.readable);
        shown = read.slot;
    } else if (reading == "chosen") {
        shown = f.session.chooseSlot(1);
    } else {
        missing = f.session.missingSaveMessage();
    }
    fileaccess::setBeforeOpenHook({});
    QCOMPARE(opens, 1);
    QCOMPARE(missing, std::nullopt);
    QCOMPARE(shown.has_value(), reading != "missing");
    QCOMPARE(f.session.slotValues(), FakeGame::slotValues(reading == "typed" ? 2 : reading == "chosen" ? 1 : 2));
}

void TestSession::writeOpensTheSaveOnce()
{
    QFETCH(QString, operation);
    QFETCH(int, earlierCommits);
    QFETCH(int, opens);
    Fixture f;
    QVERIFY(f.session.chooseSlot(1));
    f.useLauncher<RecordingLauncher>();
    for (int n = 0; n < earlierCommits; ++n) {
        f.session.select(selectors::Life, 100 + n);
        QCOMPARE(f.session.commit().message, std::nullopt);
    }
    const QByteArray before = f.save();
    const QList<savebackuplist::KeptCopy> copies = f.session.keptCopies();
    QCOMPARE(copies.size(), earlierCommits);
    f.session.select(selectors::Life, 222);
    f.session.changeNameBox(1, QStringLiteral("亚"));

    int opened = 0;
    const QString save = QFileInfo(f.game.savePath()).absoluteFilePath();
    fileaccess::setBeforeOpenHook([&](const QString &fsPath) { opened += QFileInfo(fsPath).absoluteFilePath() == save; });
    const auto cleanup = qScopeGuard([] { fileaccess::setBeforeOpenHook({}); });
    WriteOutcome outcome;
    if (operation == "commit")
        outcome = f.session.commit();
    else if (operation == "name")
        outcome = f.session.writeName();
    else if (operation == "byte")
        outcome = f.session.editByte(QStringLiteral("10"), QStringLiteral("5A"));   // no slot's byte
    else
        outcome = f.session.restoreKeptCopy(copies.first().path);
    fileaccess::setBeforeOpenHook({});

    QCOMPARE(outcome.message, std::nullopt);
    QCOMPARE(opened, opens);
    if (operation != "restore")
        QCOMPARE(outcome.note.contains(sessiontexts::saveKept.section(u'%', 0, 0)), earlierCommits == 0);
    const QByteArray after = f.save();
    QCOMPARE(after.size(), before.size());
    QList<qint64> changed;
    for (qint64 i = 0; i < after.size(); ++i) {
        if (after[i] != before[i])
            changed.append(i);
    }
    if (operation == "commit") {
        QCOMPARE(quint8(after[offsetOf(1, valueFields[Life])]), quint8(222));
    } else if (operation == "name") {
        QCOMPARE(after.mid(offsetOf(1, nameField), 2), QByteArray("\x88\x9F"));
    } else if (operation == "byte") {
        QCOMPARE(changed, QList<qint64>{0x10});
        QCOMPARE(after[0x10], '\x5A');
    } else {
        QCOMPARE(after, readAll(copies.first().path));
    }
}

void TestSession::commitOrder_data()
{
    QTest::addColumn<QString>("save");        // "<save>" is the fake game's save
    QTest::addColumn<int>("slot");            // 0: none chosen
    QTest::addColumn<int>("appearance");
    QTest::addColumn<int>("costume");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("swapped");
    QTest::addColumn<QString>("message");     // part of it; empty: none
    QTest::newRow("costume 0 keeps the model files") << "<save>" << 1 << 5 << 0 << true << false << "";
    QTest::newRow("costume 3 swaps after the write") << "<save>" << 3 << 5 << 3 << true << true << "";
    QTest::newRow("save missing: no swap") << "<missing>" << 1 << 5 << 3 << false << false << "记录文件没有找到！";
    QTest::newRow("save path empty: no swap") << "" << 1 << 5 << 3 << false << false << "请先填写游戏存档文件的路径！";
    QTest::newRow("no slot: nothing") << "<save>" << 0 << 5 << 3 << false << false << "";
    QTest::newRow("custom body: written, swap refused") << "<save>" << 2 << 42 << 3 << true << false << "新男、新女";
}

void TestSession::commitOrder()
{
    QFETCH(QString, save);
    QFETCH(int, slot);
    QFETCH(int, appearance);
    QFETCH(int, costume);
    QFETCH(bool, written);
    QFETCH(bool, swapped);
    QFETCH(QString, message);
    Fixture f;
    const QByteArray before = f.save();
    if (slot)
        QVERIFY(f.session.chooseSlot(slot));
    // A new save path reloads the chosen slot, so the selectors move after it.
    f.session.changeSavePath(save.replace("<save>", f.game.savePath()).replace("<missing>", f.gameRoot.filePath("no.sav")));
    f.session.select(selectors::Appearance, appearance);
    f.session.select(selectors::Life, 222);
    f.session.select(selectors::Costume, costume);

    if (appearance < OfficerRoster().size())
        QVERIFY(f.keepCostumes(appearance));
    SnapshotLauncher &launcher = f.useLauncher<SnapshotLauncher>(f.game.savePath());
    const WriteOutcome outcome = f.session.commit();

    const QByteArray after = f.save();
    QCOMPARE(after != before, written);
    if (written) {
        QCOMPARE(quint8(after[offsetOf(slot, valueFields[Life])]), quint8(222));
        QCOMPARE(quint8(after[offsetOf(slot, valueFields[Appearance])]), quint8(appearance));
        QVERIFY2(outcome.note.startsWith(QStringLiteral("已写入自建武将%1的属性").arg(slot)), qPrintable(outcome.note));
    } else {
        QVERIFY(outcome.note.isEmpty());
    }
    QCOMPARE(launcher.started.size(), swapped ? 1 : 0);
    if (swapped) {
        QCOMPARE(launcher.started.first().size(), 3);
        QCOMPARE(launcher.runs, QList<costume::RunnerJob::Run>{costume::RunnerJob::Run::Swap});
        QCOMPARE(launcher.saveAtStart, after);   // the slot was written before the swap started
    }
    if (message.isEmpty())
        QCOMPARE(outcome.message, std::nullopt);
    else
        QVERIFY2(outcome.message && outcome.message->text.contains(message), qPrintable(outcome.message->text));
}

void TestSession::noteNamesTheBackupOnce()
{
    Fixture f;
    QVERIFY(f.session.chooseSlot(1));
    f.useLauncher<RecordingLauncher>();
    const WriteOutcome first = f.session.commit();
    const QList<savebackuplist::KeptCopy> copies = f.session.keptCopies();
    QCOMPARE(copies.size(), 1);
    QVERIFY2(first.note.contains(QStringLiteral("\n写入前的存档已备份到：")) && first.note.contains(QDir::toNativeSeparators(copies.first().path)),
             qPrintable(first.note));

    const WriteOutcome second = f.session.editByte(QStringLiteral("6a4"), QStringLiteral("2B"));
    QCOMPARE(second.note, QStringLiteral("已在地址 6A4 写入值 2B"));
    QCOMPARE(quint8(f.save()[0x6A4]), quint8(0x2B));
    // 6A4 is slot 1's appearance: the slot is read again, so a commit keeps the edit.
    SlotValues edited = FakeGame::slotValues(1);
    edited[Appearance] = 0x2B;
    QVERIFY(second.slot && !second.slot->tooShort);
    QCOMPARE(f.session.slotValues(), edited);
}

void TestSession::nameCodes_data()
{
    QTest::addColumn<QStringList>("typed");   // "position:text", in order
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("question");    // part of it; empty: no question
    QTest::newRow("table character and letters") << QStringList{"1:亚", "2:A", "3:b", "4:3"}
                                                 << QStringList{"889F", "8260", "8282", "8252"} << "";
    QTest::newRow("亚 is known in every box") << QStringList{"1:A", "3:亚"} << QStringList{"8260", "", "889F", ""}
                                              << "";
    QTest::newRow("no code, nothing held") << QStringList{"1:#"} << QStringList{"", "", "", ""}
                                           << "第1个字“#”没有编码，将写入 0000（空）";
    QTest::newRow("no code keeps the earlier one") << QStringList{"1:A", "2:B", "2:#"}
                                                   << QStringList{"8260", "8261", "", ""} << "第2个字“#”没有编码，将写入上一个字的编码 8261";
    // What the boxes show is what is written: a box the player empties writes 00 00.
    QTest::newRow("emptied box writes an empty position") << QStringList{"1:A", "2:B", "2:"} << QStringList{"8260", "", "", ""}
                                                         << "";
    QTest::newRow("emptied, then a character without code") << QStringList{"1:A", "2:B", "2:", "2:#"}
                                                             << QStringList{"8260", "", "", ""}
                                                             << "第2个字“#”没有编码，将写入 0000（空）";
    QTest::newRow("a later character mends it") << QStringList{"1:#", "1:C"} << QStringList{"8262", "", "", ""} << "";
}

void TestSession::nameCodes()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, codes);
    QFETCH(QString, question);
    Fixture f;
    // A slot without a name: only the typed characters give codes.
    QByteArray save = f.save();
    save.replace(offsetOf(1, nameField), nameLength, QByteArray(nameLength, '\0'));
    QVERIFY(writeAll(f.game.savePath(), save));
    QVERIFY(f.session.chooseSlot(1));
    for (const QString &step : typed) {
        const int position = step.section(u':', 0, 0).toInt();
        const namecodes::BoxNote &note = f.session.changeNameBox(position, step.section(u':', 1));
        QCOMPARE(&note, &f.session.nameNote(position));
    }
    QCOMPARE(QStringList(f.session.nameCodes().begin(), f.session.nameCodes().end()), codes);
    const std::optional<Message> asked = f.session.nameWriteQuestion();
    QCOMPARE(asked.has_value(), !question.isEmpty());
    if (asked) {
        QVERIFY2(asked->text.contains(question) && asked->text.endsWith(QStringLiteral("仍然修改名字吗？")),
                 qPrintable(asked->text));
        QCOMPARE(asked->title, QStringLiteral("修改名字"));
    }
}

void TestSession::nameWrite()
{
    Fixture f;
    f.session.changeNameBox(1, QStringLiteral("#"));
    // Without a slot nothing would be written, so nothing is asked.
    QCOMPARE(f.session.nameWriteQuestion(), std::nullopt);
    QCOMPARE(f.session.writeName().note, QString());

    // Slot 2's name is read with the slot: box 1 still holds "#" only until then.
    QVERIFY(f.session.chooseSlot(2));
    QCOMPARE(f.session.nameWriteQuestion(), std::nullopt);
    f.session.changeNameBox(1, QStringLiteral("#"));
    QVERIFY(f.session.nameWriteQuestion());
    f.session.changeNameBox(1, QStringLiteral("亚"));
    f.session.changeNameBox(2, QStringLiteral("A"));
    QCOMPARE(f.session.nameWriteQuestion(), std::nullopt);
    const QByteArray before = f.save();
    const WriteOutcome outcome = f.session.writeName();
    QCOMPARE(outcome.message, std::nullopt);
    QVERIFY2(outcome.note.startsWith(QStringLiteral("已写入自建武将2的名字")), qPrintable(outcome.note));
    QByteArray expected = before;
    // The last two positions keep the slot's own codes ("R" and "2").
    expected.replace(offsetOf(2, nameField), nameLength, QByteArray("\x88\x9F\x82\x60\x82\x71\x82\x51", 8));
    QCOMPARE(f.save(), expected);

    // An empty save path is refused before anything else.
    f.session.changeSavePath(QString());
    QCOMPARE(f.session.nameWriteQuestion(), std::nullopt);
    QCOMPARE(f.session.writeName().message->text, QStringLiteral("请先填写游戏存档文件的路径！"));
}

void TestSession::placeholdersFollowTheCodes()
{
    Fixture f;
    QByteArray save = FakeGame::defaultSaveBytes();
    save.replace(offsetOf(1, nameField), nameLength, QByteArray("\x88\x9F\x82\x60\x00\x00\x12\x34", 8));
    QVERIFY(writeAll(f.game.savePath(), save));
    QVERIFY(f.session.chooseSlot(1));
    // The slot's name is what a write would put back: a code no character stands for shows as its hex.
    const std::array<QString, 4> read{QStringLiteral("亚"), QStringLiteral("A"), QString(), QStringLiteral("[1234]")};
    QCOMPARE(f.session.namePlaceholders(), read);
    // A character typed and then replaced by one without a code keeps its code, and the
    // placeholder shows the character that code writes.
    f.session.changeNameBox(2, QStringLiteral("B"));
    f.session.changeNameBox(2, QStringLiteral("!"));
    f.session.changeNameBox(3, QStringLiteral("亚"));
    const std::array<QString, 4> expected{QStringLiteral("亚"), QStringLiteral("B"), QStringLiteral("亚"), QStringLiteral("[1234]")};
    QCOMPARE(f.session.namePlaceholders(), expected);
}

void TestSession::nameBoxesFollowTheSlot_data()
{
    QTest::addColumn<QByteArray>("name");          // slot 2's name field; empty: the file ends before it
    QTest::addColumn<QStringList>("texts");        // what the boxes hold once slot 2 is chosen
    QTest::addColumn<QStringList>("placeholders");
    QTest::newRow("fullwidth letters and a digit") << QByteArray("\x82\x75\x82\x60\x82\x71\x82\x51", 8)
                                                   << QStringList{"V", "A", "R", "2"} << QStringList{"V", "A", "R", "2"};
    QTest::newRow("亚 and a character of the table") << QByteArray("\x88\x9F\x8A\xE2\x00\x00\x00\x00", 8)
                                                     << QStringList{"亚", "岩", "", ""} << QStringList{"亚", "岩", "", ""};
    QTest::newRow("a code no character stands for") << QByteArray("\x82\x60\xA1\xFE\x82\x61\x00\x00", 8)
                                                    << QStringList{"A", "", "B", ""} << QStringList{"A", "[A1FE]", "B", ""};
    QTest::newRow("no name") << QByteArray(8, '\0') << QStringList{"", "", "", ""} << QStringList{"", "", "", ""};
    QTest::newRow("file too short for the name") << QByteArray() << QStringList{"", "", "", ""}
                                                 << QStringList{"", "", "", ""};
}

// Choosing a slot shows its name in the boxes and holds its codes, whatever was typed for
// the slot before: a name write straight after the choice leaves the save as it was.
void TestSession::nameBoxesFollowTheSlot()
{
    QFETCH(QByteArray, name);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, placeholders);
    Fixture f;
    QVERIFY(writeAll(f.appDir.filePath("mingzi.txt"), QByteArray("\xD1\xC7" "889F" "\xD1\xD2" "8AE2\r\n")));
    QByteArray save = f.save();
    if (name.isEmpty())
        save.truncate(minimumLength(2));
    else
        save.replace(offsetOf(2, nameField), nameLength, name);
    QVERIFY(writeAll(f.game.savePath(), save));
    QVERIFY(f.session.chooseSlot(1));
    f.session.changeNameBox(1, QStringLiteral("亚"));
    f.session.changeNameBox(2, QStringLiteral("B"));

    QVERIFY(f.session.chooseSlot(2));
    QCOMPARE(QStringList(f.session.nameTexts().begin(), f.session.nameTexts().end()), texts);
    const std::array<QString, 4> shown = f.session.namePlaceholders();
    QCOMPARE(QStringList(shown.begin(), shown.end()), placeholders);
    for (int position = 1; position <= 4; ++position)
        QVERIFY2(!f.session.nameNote(position).characterWithoutCode, qPrintable(f.session.nameNote(position).toolTip));
    QCOMPARE(f.session.nameWriteQuestion(), std::nullopt);
    f.session.writeName();
    QCOMPARE(differences(save, f.save()), QList<qint64>());
}

void TestSession::writesIntoTheWrongFileAreRefused_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("commitRefusal");   // the start of the message; empty: written
    QTest::addColumn<QString>("nameRefusal");     // the same for the name write
    QTest::addColumn<bool>("byteEditWrites");     // the byte edit at 6A4 goes through
    const QByteArray save = FakeGame::defaultSaveBytes();
    QTest::newRow("a save") << save << 4 << QString() << QString() << true;
    const QString jpeg = QStringLiteral("这是一张 JPG 图片");
    QTest::newRow("a JPEG") << QByteArray("\xFF\xD8\xFF\xE0", 4) + save.mid(4) << 1 << jpeg << jpeg << false;
    const QString zip = QStringLiteral("这是一个 ZIP 压缩包");
    QTest::newRow("a ZIP") << QByteArray("PK\x03\x04", 4) + save.mid(4) << 2 << zip << zip << false;
    // The values of slot k end at its weapon byte (1718 + 64·(k−1) bytes), its name 14 bytes
    // further; a write into a shorter file would lengthen it.
    const auto tooShort = [](int length, int slot, bool name) {
        return QStringLiteral("存档文件只有 %1 字节，不够放自建武将%2%3（").arg(length).arg(slot).arg(name ? "的名字" : "");
    };
    for (const auto &[length, slot] : {std::pair{1000, 1}, {1717, 1}, {1718, 1}, {1731, 1}, {1732, 1},
                                       {1909, 4}, {1910, 4}, {1923, 4}, {1924, 4}}) {
        const QString commit = length < minimumLength(slot) ? tooShort(length, slot, false) : QString();
        const QString name = length < nameEnd(slot) ? tooShort(length, slot, true) : QString();
        QTest::addRow("%d bytes, slot %d", length, slot) << save.left(length) << slot << commit << name << true;
    }
}

void TestSession::writesIntoTheWrongFileAreRefused()
{
    QFETCH(QByteArray, file);
    QFETCH(int, slot);
    QFETCH(QString, commitRefusal);
    QFETCH(QString, nameRefusal);
    QFETCH(bool, byteEditWrites);
    Fixture f;
    QVERIFY(writeAll(f.game.savePath(), file));
    f.session.changeSavePath(f.game.savePath());
    f.session.chooseSlot(slot);
    f.session.changeNameBox(1, QStringLiteral("A"));
    f.useLauncher<RecordingLauncher>();

    // Each write either goes through, writing `written` into the file as it was, or is
    // refused with its message and not one byte changed.
    const auto check = [&](const std::function<WriteOutcome()> &write, const QString &refusal,
                           const std::function<void(QByteArray &)> &written) {
        const QByteArray before = f.save();
        const WriteOutcome outcome = write();
        QByteArray after = before;
        if (refusal.isEmpty()) {
            QCOMPARE(outcome.message, std::nullopt);
            QVERIFY(!outcome.note.isEmpty());
            written(after);
        } else {
            QVERIFY(outcome.message);
            QVERIFY2(outcome.message->text.startsWith(refusal), qPrintable(outcome.message->text));
            QVERIFY(outcome.note.isEmpty());
        }
        QCOMPARE(f.save(), after);
    };
    // The commit writes the loaded values back: only the byte it clears changes.
    check([&] { return f.session.commit(); }, commitRefusal,
          [&](QByteArray &bytes) { bytes[offsetOf(slot, clearedByCommit)] = '\0'; });
    if (QTest::currentTestFailed())
        return;
    // The typed first character replaces the slot's own; the other three keep theirs.
    check([&] { return f.session.writeName(); }, nameRefusal,
          [&](QByteArray &bytes) { bytes.replace(offsetOf(slot, nameField), 2, QByteArray("\x82\x60", 2)); });
    if (QTest::currentTestFailed())
        return;

    const QByteArray before = f.save();
    const WriteOutcome edit = f.session.editByte(QStringLiteral("6A4"), QStringLiteral("2B"));
    QCOMPARE(!edit.message, byteEditWrites);
    QByteArray after = before;
    if (byteEditWrites) {
        // The byte edit may lengthen the file, and its note says so.
        if (after.size() <= 0x6A4)
            after.append(QByteArray(0x6A5 - after.size(), '\0'));
        after[0x6A4] = '\x2B';
        QVERIFY2(edit.note.startsWith(QStringLiteral("已在地址 6A4 写入值 2B")), qPrintable(edit.note));
        QCOMPARE(edit.note.contains(QStringLiteral("加长")), before.size() <= 0x6A4);
    }
    QCOMPARE(f.save(), after);
}

void TestSession::otherFileShowsNoSlot()
{
    Fixture f;
    QVERIFY(f.session.chooseSlot(1));
    const SlotValues slot1 = f.session.slotValues();
    QVERIFY(writeAll(f.game.savePath(), QByteArray("\x89PNG\r\n\x1A\n", 8) + FakeGame::defaultSaveBytes()));
    const SaveRead read = f.session.changeSavePath(f.game.savePath());
    QVERIFY(!read.readable);
    QVERIFY(!read.slot);
    QCOMPARE(f.session.missingSaveMessage()->text, QStringLiteral("这是一张 PNG 图片，不是存档文件。"));
    QCOMPARE(f.session.slotValues(), slot1);

    // A folder is called a folder.
    f.session.changeSavePath(f.gameRoot.path());
    QCOMPARE(f.session.missingSaveMessage()->text, QStringLiteral("这是一个文件夹，不是存档文件。"));
    f.useLauncher<RecordingLauncher>();
    QCOMPARE(f.session.commit().message->text,
             QStringLiteral("这是一个文件夹，不是存档文件。"));

    // A save too short for the slot shows nothing of another slot: every selector goes back
    // to 0, disabled, with a blank label and no preview.
    QVERIFY(writeAll(f.game.savePath(), FakeGame::defaultSaveBytes().left(1909)));
    f.session.changeSavePath(f.game.savePath());
    const std::optional<SlotShow> shown = f.session.chooseSlot(4);
    QVERIFY(shown);
    QVERIFY(shown->tooShort->text.startsWith(QStringLiteral("存档文件只有 1909 字节，不够放自建武将4")));
    QCOMPARE(shown->selectors.size(), EntryCount);
    for (const SelectorShow &s : shown->selectors) {
        QCOMPARE(s.moveTo, 0);
        QVERIFY(s.label.isEmpty());
    }
    QVERIFY(!shown->selectorsEnabled());
    QVERIFY(!shown->showsAppearance());
    QCOMPARE(f.session.slotValues(), SlotValues{});
    QCOMPARE(positionsOf(f.session), positionsOf(SlotValues{}));
    // A slot the file holds brings them back.
    const std::optional<SlotShow> slot3 = f.session.chooseSlot(3);
    QVERIFY(slot3 && slot3->selectorsEnabled() && slot3->showsAppearance());
    QCOMPARE(f.session.slotValues(), FakeGame::slotValues(3));
}

void TestSession::gamePathProblemStopsGameOperations_data()
{
    QTest::addColumn<QString>("path");        // where the game path box points
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("message");     // the one sentence every operation shows
    const QStringList paths{"wrong executable", "right name, no media folder", "folder"};
    const QStringList messages{
        QStringLiteral("所选文件“Launcher.exe”不是游戏的执行文件（游戏执行文件的名字是23个字符），请选择游戏安装文件夹里的游戏执行文件。"),
        QStringLiteral("所选执行文件旁边没有 media/data/model 文件夹，请选择游戏安装文件夹（其中有 media 文件夹）里的游戏执行文件。"),
        QStringLiteral("所选的是一个文件夹，请选择游戏安装文件夹里的游戏执行文件（文件名为23个字符）。")};
    for (qsizetype p = 0; p < paths.size(); ++p) {
        for (const char *operation : {"costume backup", "weapon fix", "picture import", "picture restore", "commit with a costume"})
            QTest::addRow("%s, %s", qPrintable(paths[p]), operation) << paths[p] << operation << messages[p];
    }
}

// A game path that names no game is refused by every operation on the game's files, with the
// one sentence that says what to choose, before any of those files is touched.
void TestSession::gamePathProblemStopsGameOperations()
{
    QFETCH(QString, path);
    QFETCH(QString, operation);
    QFETCH(QString, message);
    Fixture f;
    QTemporaryDir elsewhere;
    QString gamePath = f.game.root();   // "folder"
    if (path == "wrong executable") {
        gamePath = f.game.root() + QStringLiteral("/Launcher.exe");
        QVERIFY(writeAll(gamePath, "MZ launcher"));
    } else if (path == "right name, no media folder") {
        gamePath = elsewhere.filePath(FakeGame::executableName);
        QVERIFY(writeAll(gamePath, "MZ game"));
    }
    f.session.setGamePath(gamePath);
    QVERIFY(f.session.chooseSlot(1));
    // A picture to import and a kept copy to restore, so only the game path stands in the way.
    const QString picture = f.appDir.filePath("new.bmp");
    QVERIFY(writeAll(picture, FakeGame::pictureBytes(pictures::Region::NewFemalePortrait)));
    QVERIFY(writeAll(f.appDir.filePath("3/a.bmp"), FakeGame::pictureBytes(pictures::Region::NewFemalePortrait)));
    const faults::Snapshot before(f.game.root() + QStringLiteral("/media"));   // model files and archives
    const QByteArray save = f.save();
    RecordingLauncher &launcher = f.useLauncher<RecordingLauncher>();

    WriteOutcome outcome;
    if (operation == "costume backup") {
        outcome = f.session.backupCostumes();
    } else if (operation == "weapon fix") {
        outcome = f.session.fixWeapon();
    } else if (operation == "picture import") {
        outcome = f.session.importPicture(f.session.planPictureImport(pictures::Region::NewFemalePortrait, picture));
    } else if (operation == "picture restore") {
        outcome = f.session.restorePicture(f.session.planPictureRestore(pictures::Region::NewFemalePortrait), pictures::CutAnswer::Cut);
    } else {
        // The slot is written first; the costume swap that would follow is what is refused.
        f.session.select(selectors::Costume, 2);
        outcome = f.session.commit();
    }

    QVERIFY(outcome.message);
    QCOMPARE(outcome.message->text, message);
    QCOMPARE(outcome.message->title, QStringLiteral("错误"));
    const bool committed = operation == "commit with a costume";
    QCOMPARE(outcome.note.isEmpty(), !committed);
    QCOMPARE(f.save() != save, committed);
    QVERIFY(launcher.started.isEmpty());
    const QList<faults::Snapshot::Change> changes = before.changesTo(faults::Snapshot(f.game.root() + QStringLiteral("/media")));
    QVERIFY2(changes.isEmpty(), qPrintable(faults::Snapshot::describe(changes)));
}

void TestSession::pathsInMessagesUseOneSeparator_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("names");   // the file the message names, relative to the game or AppDir
    QTest::newRow("weapon fix, model file missing") << "weapon fix" << "media/data/model/<stem>.ini";
    QTest::newRow("swap, kept costume missing") << "commit with a costume" << "1/<stem>1.ini";
    QTest::newRow("import, picture missing") << "picture import" << "no/such.bmp";
}

// The program forms game paths with backslashes and the system names its folders with "/": a
// message shows each path with the system's separator only.
void TestSession::pathsInMessagesUseOneSeparator()
{
    QFETCH(QString, operation);
    QFETCH(QString, names);
    Fixture f;
    QVERIFY(f.session.chooseSlot(1));
    const QString stem = f.session.modelStem();
    f.useLauncher<RecordingLauncher>();
    WriteOutcome outcome;
    QString named;
    if (operation == "weapon fix") {
        QVERIFY(QFile::remove(f.game.modelFilePath(stem + QStringLiteral(".ini"))));
        outcome = f.session.fixWeapon();
        named = f.game.root() + u'/' + names;
    } else if (operation == "commit with a costume") {
        f.session.select(selectors::Costume, 3);
        outcome = f.session.commit();
        named = f.appDir.path() + u'/' + names;
    } else {
        // Typed the game's way, with backslashes.
        outcome = f.session.importPicture(
            f.session.planPictureImport(pictures::Region::NewFemalePortrait, f.appDir.path() + QStringLiteral("\\no\\such.bmp")));
        named = f.appDir.path() + u'/' + names;
    }
    QVERIFY(outcome.message);
    const QString native = QDir::toNativeSeparators(named.replace(QStringLiteral("<stem>"), stem));
    QVERIFY2(outcome.message->text.contains(native), qPrintable(outcome.message->text));
    const QChar other = QDir::separator() == u'/' ? u'\\' : u'/';
    QVERIFY2(!outcome.message->text.contains(other), qPrintable(outcome.message->text));
}

void TestSession::importNamesThePictureBoxFirst_data()
{
    QTest::addColumn<pictures::Region>("region");
    QTest::addColumn<bool>("pictureGiven");
    QTest::addColumn<QString>("gamePath");   // "<game>": the fake game's executable
    QTest::addColumn<QString>("message");
    const QString background = QStringLiteral("请先填写背景图片的路径！");
    const QString portrait = QStringLiteral("请先填写小头像的路径！");
    const QString emptyGame = QStringLiteral("请先填写游戏执行文件的路径！");
    QTest::newRow("both empty, portrait") << pictures::Region::NewFemalePortrait << false << "" << portrait;
    QTest::newRow("both empty, background") << pictures::Region::NewMaleBackground << false << "" << background;
    QTest::newRow("no picture, game path no game") << pictures::Region::NewFemalePortrait << false << "<root>" << portrait;
    QTest::newRow("picture given, game path empty") << pictures::Region::NewFemalePortrait << true << "" << emptyGame;
}

// The import checks its picture box before the game path: with both wrong, the picture box
// is the one named.
void TestSession::importNamesThePictureBoxFirst()
{
    QFETCH(pictures::Region, region);
    QFETCH(bool, pictureGiven);
    QFETCH(QString, gamePath);
    QFETCH(QString, message);
    Fixture f;
    f.session.setGamePath(QString(gamePath).replace("<root>", f.game.root()));
    const QString picture = f.appDir.filePath("new.bmp");
    QVERIFY(writeAll(picture, FakeGame::pictureBytes(pictures::Region::NewFemalePortrait)));
    const faults::Snapshot before(f.gameRoot.path());

    const WriteOutcome outcome = f.session.importPicture(f.session.planPictureImport(region, pictureGiven ? picture : QString()));
    QVERIFY(outcome.message);
    QCOMPARE(outcome.message->text, message);
    QVERIFY(outcome.note.isEmpty());
    const QList<faults::Snapshot::Change> changes = before.changesTo(faults::Snapshot(f.gameRoot.path()));
    QVERIFY2(changes.isEmpty(), qPrintable(faults::Snapshot::describe(changes)));
}

void TestSession::keptCopiesListedAndRestored()
{
    Fixture f;
    QVERIFY(f.session.keptCopies().isEmpty());
    const QByteArray original = f.save();
    QVERIFY(f.session.chooseSlot(3));
    f.session.select(selectors::Life, 7);
    f.useLauncher<RecordingLauncher>();
    const WriteOutcome commit = f.session.commit();
    QVERIFY2(commit.note.contains(QStringLiteral("存档备份")), qPrintable(commit.note));
    const QByteArray changed = f.save();
    QVERIFY(changed != original);

    QList<savebackuplist::KeptCopy> copies = f.session.keptCopies();
    QCOMPARE(copies.size(), 1);
    QCOMPARE(copies[0].size, original.size());
    QCOMPARE(copies[0].differingSlots, QList<int>{3});
    QVERIFY(copies[0].time.isValid());

    // Putting it back keeps the save as it is first, then writes the copy whole; the chosen
    // slot is read again from it, so the selectors show the copy's values.
    const WriteOutcome restored = f.session.restoreKeptCopy(copies[0].path);
    QCOMPARE(restored.message, std::nullopt);
    QVERIFY2(restored.note.startsWith(QStringLiteral("已用备份 ")), qPrintable(restored.note));
    QVERIFY2(restored.note.contains(QStringLiteral("还原前的存档已备份到")), qPrintable(restored.note));
    QVERIFY(!restored.noteInBox);
    QCOMPARE(f.save(), original);
    QVERIFY(restored.slot);
    QCOMPARE(f.session.slotValues(), FakeGame::slotValues(3));
    QCOMPARE(positionsOf(f.session), positionsOf(FakeGame::slotValues(3)));
    copies = f.session.keptCopies();
    QCOMPARE(copies.size(), 2);
    QList<QByteArray> kept;
    for (const savebackuplist::KeptCopy &copy : copies)
        kept.append(readAll(copy.path));
    QVERIFY(kept.contains(changed) && kept.contains(original));

    // A copy that cannot be read changes nothing.
    const WriteOutcome missing = f.session.restoreKeptCopy(f.appDir.filePath(QStringLiteral("backup/none")));
    QVERIFY(missing.message);
    QVERIFY(missing.note.isEmpty() && !missing.slot);
    QCOMPARE(f.save(), original);

    QCOMPARE(savebackuplist::differingSlots(original, original.left(1800)), (QList<int>{2, 3, 4}));
    QCOMPARE(savebackuplist::describe({1, 3}), QStringLiteral("自建武将1、3 不同"));
}

// The picture writes answer as every other write does: a note that says what was written
// (told in the box titled "OK", as the editor always has) and nothing of the slot, which they
// never touch; a refused one answers its message, and no note.
void TestSession::pictureWritesAnswerAsOutcomes_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("possible");   // the box names a picture; the region was imported into
    QTest::addColumn<QString>("note");
    QTest::newRow("import") << "import" << true << pictures::texts::imported;
    QTest::newRow("import of a missing picture") << "import" << false << QString();
    QTest::newRow("restore after an import") << "restore" << true << pictures::texts::restored;
    QTest::newRow("restore with nothing kept") << "restore" << false << QString();
}

void TestSession::pictureWritesAnswerAsOutcomes()
{
    QFETCH(QString, operation);
    QFETCH(bool, possible);
    QFETCH(QString, note);
    const auto region = pictures::Region::NewFemalePortrait;
    Fixture f;
    QVERIFY(f.session.chooseSlot(2));
    const QString picture = f.appDir.filePath("new.bmp");
    const QByteArray player = noise(100, 2);
    if (possible)
        QVERIFY(writeAll(picture, player));
    if (operation == "restore" && possible) {
        const WriteOutcome imported = f.session.importPicture(f.session.planPictureImport(region, picture));
        QCOMPARE(imported.message, std::nullopt);
    }
    const QByteArray archiveBefore = readAll(f.game.regionArchivePath(region));
    const QByteArray save = f.save();
    const SlotValues values = f.session.slotValues();

    const WriteOutcome outcome = operation == "import"
                                     ? f.session.importPicture(f.session.planPictureImport(region, picture))
                                     : f.session.restorePicture(f.session.planPictureRestore(region), pictures::CutAnswer::Cut);
    QCOMPARE(outcome.note, note);
    QCOMPARE(outcome.noteInBox, possible);
    QCOMPARE(outcome.message.has_value(), !possible);
    if (outcome.message)
        QCOMPARE(outcome.message->title, QStringLiteral("错误"));
    QVERIFY(!outcome.slot);
    QCOMPARE(f.save(), save);
    QCOMPARE(f.session.slotValues(), values);

    const QByteArray archive = readAll(f.game.regionArchivePath(region));
    const qint64 base = pictures::regionOf(region).base;
    if (!possible)
        QCOMPARE(archive, archiveBefore);
    else if (operation == "import")
        QCOMPARE(archive.mid(base, player.size()), player);
    else
        QCOMPARE(archive.mid(base, player.size()), FakeGame::pictureBytes(region).left(player.size()));
}

// An import or a restore opens the region's archive once: the plan reads it and the write goes
// through that same open file, so the file checked is the file written. The region's undo
// record is read once, by the plan; the import hands it on to the write that adds to it.
void TestSession::pictureWritesOpenTheArchiveOnce_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("earlierImports");
    QTest::addColumn<int>("recordOpens");   // its reads, and the open that checks it before a rewrite
    QTest::newRow("first import") << "import" << 0 << 1;
    QTest::newRow("import over an import") << "import" << 1 << 2;
    QTest::newRow("restore") << "restore" << 1 << 1;
}

void TestSession::pictureWritesOpenTheArchiveOnce()
{
    QFETCH(QString, operation);
    QFETCH(int, earlierImports);
    QFETCH(int, recordOpens);
    const auto region = pictures::Region::NewMalePortrait;
    Fixture f;
    const QString archivePath = f.game.regionArchivePath(region);
    const QByteArray original = readAll(archivePath);
    const QString picture = f.appDir.filePath("new.bmp");
    for (int n = 0; n < earlierImports; ++n) {
        QVERIFY(writeAll(picture, noise(300, quint32(10 + n))));
        QCOMPARE(f.session.importPicture(f.session.planPictureImport(region, picture)).message, std::nullopt);
    }
    QVERIFY(writeAll(picture, noise(200, 3)));
    const std::optional<pictures::KeptFiles> kept = pictures::keptFilesOf(region, archivePath, f.appDir.path(), paths::WinePrefixes());
    QVERIFY(kept);
    const QString archive = QFileInfo(archivePath).absoluteFilePath();
    const QString record = QFileInfo(QString(kept->undoRecord).replace(u'\\', u'/')).absoluteFilePath();
    const QByteArray before = readAll(archivePath);

    int archiveOpened = 0;
    int recordOpened = 0;
    fileaccess::setBeforeOpenHook([&](const QString &fsPath) {
        const QString opened = QFileInfo(fsPath).absoluteFilePath();
        archiveOpened += opened == archive;
        recordOpened += opened == record;
    });
    const auto cleanup = qScopeGuard([] { fileaccess::setBeforeOpenHook({}); });
    const WriteOutcome outcome =
        operation == "import" ? f.session.importPicture(f.session.planPictureImport(region, picture))
                              : f.session.restorePicture(f.session.planPictureRestore(region), pictures::CutAnswer::Cut);
    fileaccess::setBeforeOpenHook({});

    QCOMPARE(outcome.message, std::nullopt);
    QCOMPARE(archiveOpened, 1);
    QCOMPARE(recordOpened, recordOpens);
    // The import changes the picture's bytes alone; the restore gives the game's archive back.
    const QByteArray expected = operation == "import"
                                    ? QByteArray(before).replace(pictures::regionOf(region).base, 200, noise(200, 3))
                                    : original;
    QCOMPARE(readAll(archivePath), expected);
}

void TestSession::unreadSlotIsNeverWritten_data()
{
    QTest::addColumn<QString>("before");      // how the slot came to be chosen without being read
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("refusal");     // part of the message
    const QString unread = QStringLiteral("自建武将1还没有从存档中读出");
    for (const char *operation : {"commit", "name write"}) {
        QTest::addRow("too short, then finished by the game: %s", operation) << "too short" << operation << unread;
        QTest::addRow("missing when chosen, another slot shown: %s", operation) << "missing" << operation << unread;
    }
    QTest::newRow("too short, then finished by the game: weapon fix")
        << "too short" << "weapon fix" << QStringLiteral("自建武将1没有读出，窗口上没有显示武将，不能修正武器位置");
}

// A slot the file could not give (too short, or missing at the choice) holds zeros or another
// slot's values: once the file holds the slot, nothing of those reaches the save or the model
// files; choosing the slot again reads it, and then it is written as the file holds it.
void TestSession::unreadSlotIsNeverWritten()
{
    QFETCH(QString, before);
    QFETCH(QString, operation);
    QFETCH(QString, refusal);
    Fixture f;
    const QByteArray full = f.save();
    if (before == "too short") {
        QVERIFY(writeAll(f.game.savePath(), full.left(1000)));
        const std::optional<SlotShow> shown = f.session.chooseSlot(1);
        QVERIFY(shown && shown->tooShort);
    } else {
        QVERIFY(f.session.chooseSlot(3));
        QVERIFY(QFile::remove(f.game.savePath()));
        QVERIFY(!f.session.chooseSlot(1));
    }
    QVERIFY(writeAll(f.game.savePath(), full));
    f.session.changeNameBox(1, QStringLiteral("A"));
    const faults::Snapshot models(f.game.root() + QStringLiteral("/media"));
    f.useLauncher<RecordingLauncher>();
    const auto run = [&] {
        if (operation == "commit")
            return f.session.commit();
        if (operation == "name write")
            return f.session.writeName();
        return f.session.fixWeapon();
    };

    const WriteOutcome refused = run();
    QVERIFY(refused.message);
    QVERIFY2(refused.message->text.contains(refusal), qPrintable(refused.message->text));
    QVERIFY(refused.note.isEmpty());
    QCOMPARE(differences(full, f.save()), QList<qint64>());
    const QList<faults::Snapshot::Change> changes = models.changesTo(faults::Snapshot(f.game.root() + QStringLiteral("/media")));
    QVERIFY2(changes.isEmpty(), qPrintable(faults::Snapshot::describe(changes)));

    // Chosen again, the slot is read from the file as it is now, and written as it holds it.
    const std::optional<SlotShow> shown = f.session.chooseSlot(1);
    QVERIFY(shown && shown->selectorsEnabled());
    QCOMPARE(f.session.slotValues(), FakeGame::slotValues(1));
    const WriteOutcome written = run();
    QCOMPARE(written.message, std::nullopt);
    if (operation == "commit") {
        QByteArray expected = full;
        expected[offsetOf(1, clearedByCommit)] = '\0';
        QCOMPARE(differences(expected, f.save()), QList<qint64>());
    }
}

void TestSession::swapWithoutCostumeBackupWritesNothing_data()
{
    QTest::addColumn<int>("costume");
    QTest::addColumn<QString>("missing");   // the backed-up file taken away; "all": no backup at all
    QTest::newRow("no backup, costume 1") << 1 << "all";
    QTest::newRow("no backup, costume 6") << 6 << "all";
    QTest::newRow("only its .xft missing, costume 2") << 2 << "1/<stem>B.xft";
    QTest::newRow("only the m2 folder missing, costume 5") << 5 << "2";
}

// A swap copies from the costume backup in AppDir/1 and /2: without those files the commit is
// refused whole, before the save is written, and the player is told to back the costumes up.
void TestSession::swapWithoutCostumeBackupWritesNothing()
{
    QFETCH(int, costume);
    QFETCH(QString, missing);
    Fixture f;
    QVERIFY(f.session.chooseSlot(1));
    const QString stem = f.session.modelStem();
    QVERIFY(f.keepCostumes(FakeGame::slotValues(1)[Appearance]));
    if (missing == "all") {
        for (const char *folder : {"1", "2"})
            QVERIFY(QDir(f.appDir.filePath(folder)).removeRecursively() && QDir().mkpath(f.appDir.filePath(folder)));
    } else if (missing == "2") {
        QVERIFY(QDir(f.appDir.filePath("2")).removeRecursively());
    } else {
        QVERIFY(QFile::remove(f.appDir.filePath(QString(missing).replace("<stem>", stem))));
    }
    f.session.select(selectors::Life, 222);
    f.session.select(selectors::Costume, costume);
    const faults::Snapshot game(f.gameRoot.path());
    const faults::Snapshot appDir(f.appDir.path());

    const RecordingLauncher &launcher = f.useLauncher<RecordingLauncher>();
    const WriteOutcome outcome = f.session.commit();
    QVERIFY(outcome.message);
    QVERIFY2(outcome.message->text.contains(QStringLiteral("请先按“备份服装文件”按钮")), qPrintable(outcome.message->text));
    QVERIFY2(outcome.message->text.contains(stem), qPrintable(outcome.message->text));
    QVERIFY(outcome.note.isEmpty());
    QVERIFY(launcher.started.isEmpty());
    for (const auto *snapshot : {&game, &appDir}) {
        const QList<faults::Snapshot::Change> changes =
            snapshot->changesTo(faults::Snapshot(snapshot == &game ? f.gameRoot.path() : f.appDir.path()));
        QVERIFY2(changes.isEmpty(), qPrintable(faults::Snapshot::describe(changes)));
    }
}

void TestSession::modelFilesFollowTheShownOfficer_data()
{
    QTest::addColumn<QString>("kept");          // the value of slot 1 beyond its range, if any
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("modelsTouched");    // the weapon fix wrote, or the swap started
    QTest::addColumn<QString>("message");       // part of it; empty: none
    const QString noFix = QStringLiteral("超出范围，没有对应的模型文件，不能修正武器位置");
    QTest::newRow("in range: weapon fix") << "" << "weapon fix" << true << "";
    QTest::newRow("in range: commit with a costume") << "" << "commit" << true << "";
    QTest::newRow("appearance 44: weapon fix") << "appearance 44" << "weapon fix" << false << QStringLiteral("武将外型 44 ") + noFix;
    QTest::newRow("appearance 255: weapon fix") << "appearance 255" << "weapon fix" << false << QStringLiteral("武将外型 255 ") + noFix;
    QTest::newRow("appearance 44: commit with a costume")
        << "appearance 44" << "commit" << false << "武将外型 44 超出范围，没有对应的模型文件，不能更换服装；武将的其他修改已经写入存档";
    QTest::newRow("weapon 200: weapon fix") << "weapon 200" << "weapon fix" << false << QStringLiteral("使用武器 200 ") + noFix;
    // The swap changes the model files of the appearance; the weapon plays no part in it.
    QTest::newRow("weapon 200: commit with a costume") << "weapon 200" << "commit" << true << "";
}

// The weapon fix and the costume swap act on the model files of the officer the window shows.
// A kept value beyond range shows none: the stem and the positions are another slot's.
void TestSession::modelFilesFollowTheShownOfficer()
{
    QFETCH(QString, kept);
    QFETCH(QString, operation);
    QFETCH(bool, modelsTouched);
    QFETCH(QString, message);
    Fixture f;
    QByteArray save = f.save();
    if (!kept.isEmpty()) {
        const Entry entry = kept.startsWith(u'a') ? Appearance : Weapon;
        save[offsetOf(1, valueFields[entry])] = char(kept.section(u' ', 1).toInt());
    }
    QVERIFY(writeAll(f.game.savePath(), save));
    QVERIFY(f.session.chooseSlot(3));   // the selectors and the stem show slot 3 first
    QVERIFY(f.session.chooseSlot(1));
    QVERIFY(f.keepCostumes(FakeGame::slotValues(1)[Appearance]));
    f.session.select(selectors::Costume, 2);
    const QString media = f.game.root() + QStringLiteral("/media");
    const faults::Snapshot before(media);
    RecordingLauncher &launcher = f.useLauncher<RecordingLauncher>();

    const WriteOutcome outcome = operation == "commit" ? f.session.commit() : f.session.fixWeapon();
    if (message.isEmpty())
        QCOMPARE(outcome.message, std::nullopt);
    else
        QVERIFY2(outcome.message && outcome.message->text.startsWith(message), qPrintable(outcome.message.value_or(Message{}).text));
    const QList<faults::Snapshot::Change> changes = before.changesTo(faults::Snapshot(media));
    if (operation == "weapon fix") {
        QCOMPARE(!changes.isEmpty(), modelsTouched);
        QCOMPARE(outcome.note.isEmpty(), !modelsTouched);
        // Only the shown appearance's model file takes the shown weapon's code.
        const QString model = OfficerRoster().at(FakeGame::slotValues(1)[Appearance]).modelStem + QStringLiteral(".ini");
        for (const faults::Snapshot::Change &change : changes)
            QVERIFY2(change.path.endsWith(u'/' + model), qPrintable(change.path));
        QCOMPARE(f.save(), save);
    } else {
        QVERIFY2(changes.isEmpty(), qPrintable(faults::Snapshot::describe(changes)));
        QCOMPARE(launcher.started.size(), modelsTouched ? 1 : 0);
        // The values go in as shown, a kept value unchanged (the weapon in both its places).
        QByteArray expected = save;
        expected[offsetOf(1, clearedByCommit)] = '\0';
        expected[offsetOf(1, weaponStatCopy)] = save[offsetOf(1, valueFields[Weapon])];
        QCOMPARE(differences(expected, f.save()), QList<qint64>());
        QVERIFY2(outcome.note.startsWith(QStringLiteral("已写入自建武将1的属性")), qPrintable(outcome.note));
    }
}

void TestSession::byteEditIntoShownSlotIsKept_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<bool>("readAgain");
    QTest::newRow("slot 1's life") << offsetOf(1, valueFields[Life]) << true;
    QTest::newRow("slot 1's item slots") << offsetOf(1, valueFields[ItemSlots]) << true;
    QTest::newRow("slot 1's appearance") << offsetOf(1, valueFields[Appearance]) << true;
    QTest::newRow("slot 1's gender") << offsetOf(1, valueFields[Gender]) << true;
    QTest::newRow("slot 1's name") << offsetOf(1, nameField) + 1 << true;
    QTest::newRow("slot 2's life") << offsetOf(2, valueFields[Life]) << false;
    QTest::newRow("past the slots") << qint64(0x7F0) << false;
}

// A byte edit into the slot shown reads it again: the selectors show the new byte, and the
// next commit writes it back as the file holds it instead of undoing the edit.
void TestSession::byteEditIntoShownSlotIsKept()
{
    QFETCH(qint64, offset);
    QFETCH(bool, readAgain);
    Fixture f;
    QVERIFY(f.session.chooseSlot(1));
    const WriteOutcome edit = f.session.editByte(QString::number(offset, 16), QStringLiteral("1"));
    QCOMPARE(edit.message, std::nullopt);
    QCOMPARE(edit.slot.has_value(), readAgain);
    const QByteArray edited = f.save();
    const SlotValues held = *saveslot::values(*saveslot::read(f.game.savePath(), paths::WinePrefixes()), 1);
    QCOMPARE(f.session.slotValues(), held);
    if (readAgain) {
        // The window moves the selectors as after a load.
        for (const SelectorShow &s : edit.slot->selectors)
            QCOMPARE(s.moveTo, std::optional<int>(f.session.position(s.selector)));
    }

    f.useLauncher<RecordingLauncher>();
    QCOMPARE(f.session.commit().message, std::nullopt);
    QByteArray expected = edited;
    expected[offsetOf(1, clearedByCommit)] = '\0';
    expected[offsetOf(1, weaponStatCopy)] = char(held[Weapon]);
    QCOMPARE(differences(expected, f.save()), QList<qint64>());
    QCOMPARE(f.save()[offset], '\1');
}

void TestSession::byteEditKeepsPendingChanges_data()
{
    QTest::addColumn<QString>("edited");   // what the byte edit writes into the shown slot
    QTest::newRow("the moveset") << "moveset";
    QTest::newRow("the life, beyond its range") << "life beyond range";
    QTest::newRow("a name character") << "name";
}

// Changes not yet written stay on screen through a byte edit into the shown slot: only what
// shows the edited byte moves, and the next commit and name write write both.
void TestSession::byteEditKeepsPendingChanges()
{
    QFETCH(QString, edited);
    Fixture f;
    QVERIFY(f.session.chooseSlot(1));
    f.session.select(selectors::Life, 200);
    f.session.select(selectors::Attack, 150);
    f.session.changeNameBox(1, QStringLiteral("X"));
    f.session.changeNameBox(2, QStringLiteral("Y"));

    const qint64 nameBase = offsetOf(1, nameField);
    qint64 offset = offsetOf(1, valueFields[Moveset]);
    quint8 value = 7;
    if (edited == "life beyond range") {
        offset = offsetOf(1, valueFields[Life]);
        value = quint8(selectors::maximum(selectors::Life) + 5);
    } else if (edited == "name") {
        offset = nameBase + 5;   // the second byte of the third character
        value = 0x62;
    }
    const WriteOutcome edit = f.session.editByte(QString::number(offset, 16), QString::number(value, 16));
    QCOMPARE(edit.message, std::nullopt);
    QVERIFY(edit.slot);
    SlotValues expected = FakeGame::slotValues(1);
    expected[Life] = 200;
    expected[Attack] = 150;
    if (edited == "moveset") {
        expected[Moveset] = qint16(value);
        QCOMPARE(edit.slot->selectors.size(), 1);
        QCOMPARE(edit.slot->selectors.first().selector, int(selectors::Moveset));
        QCOMPARE(edit.slot->selectors.first().moveTo, std::optional<int>(value));
    } else if (edited == "life beyond range") {
        expected[Life] = qint16(value);   // the file's value is kept, as a load keeps it
        QCOMPARE(edit.slot->selectors.size(), 1);
        QCOMPARE(edit.slot->selectors.first().moveTo, std::nullopt);
        QVERIFY(edit.slot->outOfRange);
        QVERIFY(f.session.keepsLoadedValue(selectors::Life));
    } else {
        QVERIFY(edit.slot->selectors.isEmpty());
    }
    QCOMPARE(f.session.slotValues(), expected);
    QCOMPARE(f.session.nameTexts()[0], QStringLiteral("X"));
    QCOMPARE(f.session.nameTexts()[1], QStringLiteral("Y"));

    f.useLauncher<RecordingLauncher>();
    const WriteOutcome committed = f.session.commit();
    QCOMPARE(committed.message, std::nullopt);
    QCOMPARE(*saveslot::values(*saveslot::read(f.game.savePath(), paths::WinePrefixes()), 1), expected);
    const QByteArray nameBefore = f.save().mid(nameBase, nameLength);
    QCOMPARE(f.session.writeName().message, std::nullopt);
    QByteArray name = QByteArray("\x82\x77\x82\x78") + nameBefore.mid(4);
    QCOMPARE(f.save().mid(nameBase, nameLength), name);
    if (edited == "name")
        QCOMPARE(name.at(5), char(0x62));
}

void TestSession::writesGoOnlyIntoTheFileTheSlotCameFrom_data()
{
    QTest::addColumn<QString>("how");   // how the save box came to name another file than the slot's
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("refusal");
    const QString otherSave = QStringLiteral("窗口上的自建武将1是从另一个存档文件读出的");
    const QString replaced = QStringLiteral("读出自建武将1之后，存档文件被换成了另一个文件");
    for (const char *operation : {"commit", "name write"}) {
        QTest::addRow("another save, missing when named: %s", operation) << "missing" << operation << otherSave;
        QTest::addRow("another save, a picture when named: %s", operation) << "picture" << operation << otherSave;
        QTest::addRow("the save replaced since the read: %s", operation) << "replaced" << operation << replaced;
    }
}

// Slot 1 of one save is shown and changed; the save box then names a file that gives no slot
// at that moment (missing, a picture), or the game puts a new save in the old one's place.
// Once the file is a save, neither the commit nor the name write takes the shown officer into
// it: they say to read the slot again, and reading it again shows that file's officer, which
// the writes then go into.
void TestSession::writesGoOnlyIntoTheFileTheSlotCameFrom()
{
    QFETCH(QString, how);
    QFETCH(QString, operation);
    QFETCH(QString, refusal);
    Fixture f;
    QVERIFY(f.session.chooseSlot(1));
    f.session.select(selectors::Life, 200);
    f.session.changeNameBox(1, QStringLiteral("Z"));

    // Another save: its slot 1 holds another officer.
    QByteArray other = FakeGame::defaultSaveBytes();
    other[offsetOf(1, valueFields[Life])] = char(33);
    other[offsetOf(1, valueFields[Attack])] = char(44);
    QString target = f.game.savePath();
    if (how == "replaced") {
        const QString written = f.gameRoot.filePath("new.sav");
        QVERIFY(writeAll(written, other));
        QVERIFY(::rename(QFile::encodeName(written).constData(), QFile::encodeName(target).constData()) == 0);
    } else {
        target = f.gameRoot.filePath("other.sav");
        if (how == "picture")
            QVERIFY(writeAll(target, FakeGame::pictureBytes(pictures::Region::NewMaleBackground)));
        QCOMPARE(f.session.changeSavePath(target).readable, false);
        QVERIFY(writeAll(target, other));
    }
    f.useLauncher<RecordingLauncher>();
    const auto run = [&] { return operation == "commit" ? f.session.commit() : f.session.writeName(); };

    const WriteOutcome refused = run();
    QVERIFY(refused.message);
    QVERIFY2(refused.message->text.contains(refusal), qPrintable(refused.message->text));
    QVERIFY(refused.note.isEmpty());
    QCOMPARE(differences(other, readAll(target)), QList<qint64>());

    // Read again, the slot shows that file's officer, and the writes go into it, one after another.
    QVERIFY(f.session.chooseSlot(1));
    QCOMPARE(f.session.slotValues()[Attack], 44);
    QCOMPARE(run().message, std::nullopt);
    QCOMPARE(run().message, std::nullopt);
    QCOMPARE(saveslot::values(*saveslot::read(target, paths::WinePrefixes()), 1), std::optional(f.session.slotValues()));
}

void TestSession::writesNameWhatStandsInTheSavesPlace_data()
{
    QTest::addColumn<faults::Condition>("condition");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("message");
    const QString pipe = QStringLiteral("这是一个管道或设备（不是普通文件），不是存档文件。");
    const QString readOnly = QStringLiteral("存档文件无法写入（只读、是文件夹或被其他程序占用），没有写入任何内容！");
    for (const char *operation : {"commit", "name write", "byte edit"}) {
        QTest::addRow("FIFO: %s", operation) << faults::Condition::Fifo << operation << pipe;
        QTest::addRow("device: %s", operation) << faults::Condition::DeviceNode << operation << pipe;
        QTest::addRow("link to a device: %s", operation) << faults::Condition::LinkToDevice << operation << pipe;
        QTest::addRow("immutable: %s", operation) << faults::Condition::Immutable << operation << readOnly;
    }
    // Only a save that is not there is "not found".
    QTest::newRow("missing: commit") << faults::Condition::MissingFile << "commit" << "记录文件没有找到！";
    QTest::newRow("missing: name write") << faults::Condition::MissingFile << "name write" << "找不到存档文件，没有写入任何内容！";
    QTest::newRow("missing: byte edit") << faults::Condition::MissingFile << "byte edit" << "找不到存档文件，没有写入任何内容！";
}

// Every write into the save names what stands in its place, the same for all three writes.
void TestSession::writesNameWhatStandsInTheSavesPlace()
{
    QFETCH(faults::Condition, condition);
    QFETCH(QString, operation);
    QFETCH(QString, message);
    Fixture f;
    faults::FaultSpot spot(condition, QStringLiteral("VARNOW00.SAV"), FakeGame::defaultSaveBytes());
    if (!spot.skipReason().isEmpty())
        QSKIP(qPrintable(spot.skipReason()));
    QVERIFY(f.session.chooseSlot(2));
    f.session.changeSavePath(spot.path());
    f.session.changeNameBox(1, QStringLiteral("A"));
    const faults::Snapshot before(spot.root());
    f.useLauncher<RecordingLauncher>();

    WriteOutcome outcome;
    if (operation == "commit")
        outcome = f.session.commit();
    else if (operation == "name write")
        outcome = f.session.writeName();
    else
        outcome = f.session.editByte(QStringLiteral("6A4"), QStringLiteral("2B"));
    QVERIFY(outcome.message);
    QCOMPARE(outcome.message->text, message);
    QVERIFY(outcome.note.isEmpty());
    const QList<faults::Snapshot::Change> changes = before.changesTo(faults::Snapshot(spot.root()));
    QVERIFY2(changes.isEmpty(), qPrintable(faults::Snapshot::describe(changes)));
}

namespace {
enum class FolderWrite { Start, Exit, Commit, CostumeBackup, CharacterAdded };
}
Q_DECLARE_METATYPE(FolderWrite)

void TestSession::unwritableProgramFolderIsNamed_data()
{
    QTest::addColumn<FolderWrite>("write");
    QTest::addColumn<bool>("unwritable");   // AppDir made immutable (as a folder under Program Files)
    QTest::addColumn<QString>("notDone");   // what the message says was not done; empty: no message
    QTest::newRow("start, writable: nothing said") << FolderWrite::Start << false << "";
    QTest::newRow("start") << FolderWrite::Start << true << "桌面";
    QTest::newRow("exit") << FolderWrite::Exit << true << "两个路径这次没有保存";
    QTest::newRow("commit") << FolderWrite::Commit << true << "存档没有改动";
    QTest::newRow("costume backup") << FolderWrite::CostumeBackup << true << "没有复制任何文件";
    QTest::newRow("character added") << FolderWrite::CharacterAdded << true << "没有加入汉字列表";
}

// A program folder that cannot be written is said once at start; every failure it causes
// then names the folder, and no guess about a read-only file or a full disk.
void TestSession::unwritableProgramFolderIsNamed()
{
    QFETCH(FolderWrite, write);
    QFETCH(bool, unwritable);
    QFETCH(QString, notDone);
    Fixture f;
    QVERIFY(f.session.chooseSlot(1));
    const RecordingLauncher &launcher = f.useLauncher<RecordingLauncher>();
    const QByteArray before = f.save();
    // Under Program Files the program's own files are read-only too.
    const QString table = f.appDir.filePath(QStringLiteral("mingzi.txt"));
    if (unwritable && !(setImmutable(table, true) && setImmutable(f.appDir.path(), true)))
        QSKIP("chattr +i not possible here");
    const auto writable = qScopeGuard([&] {
        setImmutable(f.appDir.path(), false);
        setImmutable(table, false);
    });

    std::optional<Message> message;
    switch (write) {
    case FolderWrite::Start:
        message = f.session.programFolderProblem();
        break;
    case FolderWrite::Exit:
        message = f.session.storePaths();
        break;
    case FolderWrite::Commit:
        message = f.session.commit().message;
        break;
    case FolderWrite::CostumeBackup:
        message = f.session.backupCostumes().message;
        break;
    case FolderWrite::CharacterAdded:
        message = chartable::addRecord(f.appDir.path(), QStringLiteral("岩"), QStringLiteral("8AE2"));
        break;
    }
    if (notDone.isEmpty()) {
        QCOMPARE(message, std::nullopt);
        return;
    }
    QVERIFY(message);
    QVERIFY2(message->text.contains(QStringLiteral("修改器所在的文件夹 %1 不能写入").arg(QDir::toNativeSeparators(f.appDir.path())))
                 && message->text.contains(notDone) && !message->text.contains(QStringLiteral("只读")),
             qPrintable(message->text));
    QCOMPARE(f.save(), before);
    QVERIFY(launcher.started.isEmpty());
}

void TestSession::pathsRoundTrip()
{
    Fixture f;
    QVERIFY(f.appDir.writeLuDat(QStringLiteral("one〓two〓three")));
    const std::optional<settings::Split> split = f.session.storedPaths();
    QVERIFY(split);
    QCOMPARE(split->savePath, QStringLiteral("one〓two"));
    QCOMPARE(split->gamePath, QStringLiteral("three"));

    f.session.changeSavePath(QStringLiteral("C:\\s.dat"));
    f.session.setGamePath(QStringLiteral("游"));
    QCOMPARE(f.session.storePaths(), std::nullopt);
    QCOMPARE(readAll(f.appDir.filePath("lu.dat")), QByteArray("C:\\s.dat\xA1\xFE\xD3\xCE\r\n"));
}

// The weapon fix and the picture import write a game file in place: one with other names
// (hard links) changes under those names too, so the player is asked first, and "no" writes
// nothing.
void TestSession::gameFilesWithOtherNamesAskFirst_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("answer");
    for (const char *operation : {"weapon fix", "picture import"}) {
        QTest::addRow("%s, one name", operation) << operation << false << false;
        QTest::addRow("%s, other name, no", operation) << operation << true << false;
        QTest::addRow("%s, other name, yes", operation) << operation << true << true;
    }
}

void TestSession::gameFilesWithOtherNamesAskFirst()
{
    QFETCH(QString, operation);
    QFETCH(bool, linked);
    QFETCH(bool, answer);
    const auto region = pictures::Region::NewFemalePortrait;
    Fixture f;
    QVERIFY(f.session.chooseSlot(2));
    f.session.select(selectors::Appearance, 12);
    f.session.select(selectors::Weapon, 8);
    f.useLauncher<RecordingLauncher>();
    const QString picture = f.appDir.filePath("new.bmp");
    QVERIFY(writeAll(picture, noise(100, 2)));
    const QString file = operation == "weapon fix" ? f.game.modelFilePath(f.session.modelStem() + QStringLiteral(".ini"))
                                                   : f.game.regionArchivePath(region);
    const QString otherName = f.gameRoot.filePath("other name");
    if (linked) {
        std::error_code error;
        std::filesystem::create_hard_link(QFile::encodeName(file).toStdString(), QFile::encodeName(otherName).toStdString(), error);
        if (error)
            QSKIP("no hard links here");
    }
    const QByteArray before = readAll(file);

    std::optional<Message> question;
    std::optional<WriteOutcome> outcome;
    if (operation == "weapon fix") {
        question = f.session.weaponFixQuestion();
        if (!question || answer)
            outcome = f.session.fixWeapon();
    } else {
        const pictures::ImportPlan plan = f.session.planPictureImport(region, picture);
        for (const Message &asked : plan.questions) {
            if (asked.text.contains(QStringLiteral("硬链接")))
                question = asked;
        }
        if (!question || answer)
            outcome = f.session.importPicture(plan);
    }
    QCOMPARE(question.has_value(), linked);
    if (question)
        QVERIFY2(question->text.contains(QStringLiteral("另外 1 个名字"))
                     && question->text.contains(QFileInfo(file).fileName(), Qt::CaseInsensitive),
                 qPrintable(question->text));
    QCOMPARE(outcome.has_value(), !linked || answer);
    if (outcome)
        QCOMPARE(outcome->message, std::nullopt);
    QCOMPARE(readAll(file) != before, outcome.has_value());
    if (linked)
        QCOMPARE(readAll(otherName), readAll(file));
}

void TestSession::drivesGoThroughTheSessionsOwnPrefixes_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("read the save") << "read";
    QTest::newRow("commit into the save") << "commit";
    QTest::newRow("costume backup") << "costume backup";
}

// Two sessions in one process, one that found a Wine prefix and one that found none, on the
// same paths from a drive letter: each resolves them through its own prefixes only. The one
// with the prefix reads and writes the game inside it and hands the prefix to the runner; the
// other one touches nothing.
void TestSession::drivesGoThroughTheSessionsOwnPrefixes()
{
#ifdef Q_OS_WIN
    QSKIP("drive letters are the platform's own");
#endif
    QFETCH(QString, operation);
    QTemporaryDir root;
    const FakeWinePrefix prefix(root.filePath("prefix"));
    QVERIFY(prefix.isValid());
    const FakeGame game(prefix.driveC() + QStringLiteral("/Varnow"));
    QVERIFY2(game.isValid(), qPrintable(game.errorString()));
    const QString saveText = QStringLiteral("C:\\Varnow\\save\\VARNOW00.SAV");
    const QString gameText = QStringLiteral("C:\\Varnow\\") + FakeGame::executableName;
    FakeAppDir appDir;

    finding::Result found;
    found.prefixes = {prefix.root()};
    EditingSession withPrefix(appDir.path());
    withPrefix.takeFound(found);
    EditingSession without(appDir.path());
    auto &launcherWith = *new RecordingLauncher;
    withPrefix.useScriptLauncher(&launcherWith);
    auto &launcherWithout = *new RecordingLauncher;
    without.useScriptLauncher(&launcherWithout);
    for (EditingSession *session : {&withPrefix, &without}) {
        session->setGamePath(gameText);
        session->changeSavePath(saveText);
    }
    const QByteArray saveBefore = readAll(game.savePath());

    if (operation == u"read") {
        QVERIFY(withPrefix.chooseSlot(2));
        QCOMPARE(withPrefix.slotValues(), FakeGame::slotValues(2));
        QCOMPARE(withPrefix.missingSaveMessage(), std::nullopt);
        QVERIFY(!without.chooseSlot(2));
        const std::optional<Message> missing = without.missingSaveMessage();
        QVERIFY(missing);
        QVERIFY2(missing->text.contains(QStringLiteral("C: 盘")), qPrintable(missing->text));
    } else if (operation == u"commit") {
        for (EditingSession *session : {&without, &withPrefix}) {
            session->chooseSlot(2);
            session->select(selectors::selectorOf(Entry(0)), 1);
        }
        QVERIFY(without.commit().message);
        QCOMPARE(readAll(game.savePath()), saveBefore);
        const WriteOutcome written = withPrefix.commit();
        QVERIFY2(!written.message, qPrintable(written.message ? written.message->text : QString()));
        QCOMPARE(saveslot::values(*saveslot::read(game.savePath(), paths::WinePrefixes()), 2), withPrefix.slotValues());
        QVERIFY(readAll(game.savePath()) != saveBefore);
    } else {
        QVERIFY(without.backupCostumes().message);
        QVERIFY(launcherWithout.started.isEmpty());
        const WriteOutcome started = withPrefix.backupCostumes();
        QVERIFY2(!started.message, qPrintable(started.message ? started.message->text : QString()));
        QCOMPARE(launcherWith.handedPrefixes, QList<paths::WinePrefixes>{withPrefix.winePrefixes()});
        QCOMPARE(withPrefix.winePrefixes().folders, QStringList{prefix.root()});
    }
    QCOMPARE(without.winePrefixes(), paths::WinePrefixes());
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
