// Officer cards through the session: an officer exported from one game's slot lands exactly
// in another slot of another game, pictures and all, and a restore gives the second game its
// own pictures back; a bad card changes nothing on screen or on disk.

#include "appdirfixture.h"
#include "cardsamples.h"
#include "codepage.h"
#include "editingsession.h"
#include "fakegame.h"
#include "roster.h"
#include "saveslot.h"
#include "testfiles.h"

#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace savelayout;

namespace {

// One game with the editor beside it, as the window leaves the session after start-up.
struct Game {
    QTemporaryDir root;
    FakeGame game{root.path()};
    FakeAppDir appDir;
    EditingSession session{appDir.path()};

    Game()
    {
        session.setGamePath(game.executablePath());
        session.changeSavePath(game.savePath());
        for (int s = 1; s <= selectors::count; ++s)
            session.select(s, 0);
    }
    QString archive(pictures::Region region) const { return game.regionArchivePath(region); }
    // Every file of the game and of the editor's folder, by path.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> all;
        for (const QString &folder : {root.path(), appDir.path()}) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                all.insert(path, readAll(path));
            }
        }
        return all;
    }
};

bool writeAt(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

std::array<pictures::Region, 2> regionsOf(pictures::Body body)
{
    return {officercard::regionFor(body, pictures::Kind::Portrait), officercard::regionFor(body, pictures::Kind::Background)};
}

} // namespace

class TestOfficerCards : public QObject {
    Q_OBJECT
private slots:
    void officerTravels_data();
    void officerTravels();
    void badCardChangesNothing_data();
    void badCardChangesNothing();
    void exportIntoLibraryKeepsEveryCard();
};

void TestOfficerCards::officerTravels_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("appearance");   // -1: the slot's own (slots 2 and 4 hold the custom bodies)
    QTest::addColumn<int>("costume");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("missing");   // a character the second game's table lacks
    const QByteArray plain = QByteArray::fromHex("82608281889F0000");   // "Ab亚"
    const QByteArray zhao = QByteArray::fromHex("E6E2895F00000000");    // "趙雲": only the first game lists them
    QTest::newRow("slot 1 into slot 2") << 1 << 2 << -1 << 0 << plain << QString();
    QTest::newRow("slot 2 into slot 4, costume 3") << 2 << 4 << -1 << 3 << plain << QString();
    QTest::newRow("slot 4 into slot 1, name unknown there") << 4 << 1 << -1 << 6 << zhao << QStringLiteral("赵");
    QTest::newRow("新男 of slot 3 into slot 3") << 3 << 3 << rosterSize << 1 << plain << QString();
    QTest::newRow("新女 of slot 1 into slot 4") << 1 << 4 << rosterSize + 1 << 0 << zhao << QStringLiteral("赵");
}

void TestOfficerCards::officerTravels()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, appearance);
    QFETCH(int, costume);
    QFETCH(QByteArray, name);
    QFETCH(QString, missing);
    Game first, second;
    QVERIFY(first.game.isValid() && second.game.isValid());
    // The first game's officer: its name, its body, and for a custom body pictures that the
    // second game does not have (the other body's, which fit the same places).
    QVERIFY(writeAt(first.game.savePath(), offsetOf(from, nameField), name));
    QVERIFY(writeAll(first.appDir.filePath(QStringLiteral("mingzi.txt")),
                     *codepage::encode(QStringLiteral("亚889F赵E6E2云895F")) + "\r\n"));
    if (appearance >= 0)
        QVERIFY(writeAt(first.game.savePath(), offsetOf(from, valueFields[Appearance]), QByteArray(1, char(appearance))));
    else
        appearance = FakeGame::slotValues(from)[Appearance];
    std::optional<pictures::Body> body;
    if (appearance >= rosterSize) {
        body = appearance == rosterSize ? pictures::Body::NewMale : pictures::Body::NewFemale;
        const pictures::Body other = *body == pictures::Body::NewMale ? pictures::Body::NewFemale : pictures::Body::NewMale;
        for (std::size_t k = 0; k < 2; ++k)
            QVERIFY(writeAt(first.archive(regionsOf(*body)[k]), pictures::regionOf(regionsOf(*body)[k]).base,
                            FakeGame::pictureBytes(regionsOf(other)[k])));
    }
    const QMap<QString, QByteArray> secondBefore = second.files();

    first.session.chooseSlot(from);
    first.session.select(selectors::Costume, costume);
    QTemporaryDir cards;
    const QString card = cards.filePath(QStringLiteral("officer.vwo"));
    const WriteOutcome exported = first.session.exportCard(card);
    QVERIFY2(!exported.message, qPrintable(exported.message.value_or(Message{}).text));
    QVERIFY(exported.note.contains(QDir::toNativeSeparators(card)));

    second.session.chooseSlot(to);
    const CardImport taken = second.session.importCard(card);
    QVERIFY2(!taken.refusal, qPrintable(taken.refusal.value_or(Message{}).text));
    QCOMPARE(second.files(), secondBefore);   // nothing is written before the commit
    QCOMPARE(second.session.position(selectors::Costume), costume);
    QVERIFY(taken.note.contains(QStringLiteral("还没有写入存档")));
    QCOMPARE(taken.nameProblem && taken.nameProblem->text.contains(QStringLiteral("“%1”").arg(missing)), !missing.isEmpty());
    QCOMPARE(taken.pictures.size(), body ? 2 : 0);
    QCOMPARE(bool(taken.pictureQuestion), bool(body));

    // The costume's swap is the costume operations' own subject: the commit writes the slot.
    second.session.select(selectors::Costume, 0);
    const WriteOutcome committed = second.session.commit();
    QVERIFY2(!committed.message, qPrintable(committed.message.value_or(Message{}).text));
    const WriteOutcome named = second.session.writeName();
    QVERIFY2(!named.message, qPrintable(named.message.value_or(Message{}).text));
    for (const CardImport::Picture &picture : taken.pictures) {
        const pictures::ImportPlan plan = second.session.planCardPictureImport(picture);
        QVERIFY2(!plan.refusal, qPrintable(plan.refusal.value_or(Message{}).text));
        const WriteOutcome imported = second.session.importPicture(plan);
        QVERIFY2(!imported.message, qPrintable(imported.message.value_or(Message{}).text));
    }

    const std::optional<SaveBuffer> source = saveslot::read(first.game.savePath(), {});
    const std::optional<SaveBuffer> target = saveslot::read(second.game.savePath(), {});
    QVERIFY(source && target);
    QCOMPARE(saveslot::values(*target, to), saveslot::values(*source, from));
    QCOMPARE(saveslot::nameBytes(*target, to), std::optional<QByteArray>(name));
    if (!body)
        return;
    for (const pictures::Region region : regionsOf(*body)) {
        const std::optional<QByteArray> shown = pictures::readRegionPicture(region, first.game.executablePath(), {});
        QVERIFY(shown);
        QCOMPARE(readAt(second.archive(region), pictures::regionOf(region).base, shown->size()), *shown);
    }
    // A restore puts the second game's own pictures back, byte for byte.
    for (const pictures::Region region : regionsOf(*body)) {
        const pictures::RestorePlan plan = second.session.planPictureRestore(region);
        QVERIFY2(!plan.refusal, qPrintable(plan.refusal.value_or(Message{}).text));
        QCOMPARE(second.session.restorePicture(plan, pictures::CutAnswer::Cut).message, std::nullopt);
    }
    for (const pictures::Region region : regionsOf(*body))
        QCOMPARE(readAll(second.archive(region)), secondBefore.value(second.archive(region)));
}

void TestOfficerCards::badCardChangesNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");   // empty: no file at all
    QTest::addColumn<QString>("sentence");
    for (const cardsamples::BadCard &bad : cardsamples::badCards())
        QTest::newRow(bad.row) << bad.bytes << bad.sentence;
    QTest::newRow("no file") << QByteArray() << QStringLiteral("无法打开武将卡");
}

void TestOfficerCards::badCardChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, sentence);
    Game game;
    QVERIFY(game.game.isValid());
    game.session.chooseSlot(2);
    QTemporaryDir cards;
    const QString card = cards.filePath(QStringLiteral("bad.vwo"));
    if (!bytes.isEmpty())
        QVERIFY(writeAll(card, bytes));
    const QMap<QString, QByteArray> before = game.files();
    const SlotValues values = game.session.slotValues();
    const int costume = game.session.position(selectors::Costume);
    const auto names = game.session.nameTexts();

    const CardImport taken = game.session.importCard(card);
    QVERIFY(taken.refusal);
    QVERIFY2(taken.refusal->text.contains(sentence), qPrintable(taken.refusal->text));
    QVERIFY(taken.pictures.isEmpty());
    QCOMPARE(game.session.slotValues(), values);
    QCOMPARE(game.session.nameTexts(), names);
    QCOMPARE(game.session.position(selectors::Costume), costume);
    QCOMPARE(game.files(), before);
}

void TestOfficerCards::exportIntoLibraryKeepsEveryCard()
{
    Game game;
    QVERIFY(game.game.isValid());
    QVERIFY(writeAt(game.game.savePath(), offsetOf(1, nameField), QByteArray::fromHex("889F000000000000")));   // "亚"
    game.session.chooseSlot(1);
    QCOMPARE(game.session.suggestedCardName(), QStringLiteral("亚.vwo"));
    for (int n = 0; n < 2; ++n) {
        const WriteOutcome exported = game.session.exportCardToLibrary();
        QVERIFY2(!exported.message, qPrintable(exported.message.value_or(Message{}).text));
    }
    QStringList names;
    for (const officercard::LibraryEntry &entry : game.session.libraryCards()) {
        QVERIFY2(entry.card, qPrintable(entry.problem));
        QCOMPARE(entry.card->values, FakeGame::slotValues(1));
        names.append(QFileInfo(paths::fsPath(entry.path, {})).fileName());
    }
    QCOMPARE(names, QStringList({QStringLiteral("亚 (2).vwo"), QStringLiteral("亚.vwo")}));
}

QTEST_GUILESS_MAIN(TestOfficerCards)
#include "tst_officercards.moc"
