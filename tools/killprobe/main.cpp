// The commit and the backup restore, driven through the editing session exactly as the window
// drives them, for a probe that kills this process at any moment (tools/killprobe.sh):
//   varnow-killprobe prepare <dir>          a fake game in <dir>/game, AppDir <dir>/app, and the
//                                           two saves the loops alternate between, <dir>/a and <dir>/b
//   varnow-killprobe commit <dir> [count]   commits b's and a's slot 1 values in turn (count, else forever)
//   varnow-killprobe restore <dir> [count]  puts back a kept copy that differs from the save, in turn
//   varnow-killprobe check <dir>            the save is a or b as a whole, and every kept copy listed
//                                           that can be chosen is a or b as a whole; exit 1 with what
//                                           is wrong otherwise
#include "editingsession.h"
#include "fakegame.h"
#include "recordinglauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

QString gameRoot(const QString &dir) { return dir + QStringLiteral("/game"); }
QString appDir(const QString &dir) { return dir + QStringLiteral("/app"); }
QString savePath(const QString &dir) { return FakeGame(gameRoot(dir), {.keepExisting = true}).savePath(); }

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A session on the probe's save with slot 1 read, as the window has it after start-up.
struct Session {
    explicit Session(const QString &dir)
        : session(appDir(dir))
    {
        session.setGamePath(FakeGame(gameRoot(dir), {.keepExisting = true}).executablePath());
        session.changeSavePath(savePath(dir));
        session.chooseSlot(1);
        session.useScriptLauncher(new RecordingLauncher);
    }
    EditingSession session;
};

// Values that differ from the fake game's slot 1 in every byte the commit writes.
void selectOther(EditingSession &session, bool other)
{
    const SlotValues original = FakeGame::slotValues(1);
    for (int e = 0; e < savelayout::EntryCount; ++e) {
        const int selector = selectors::selectorOf(savelayout::Entry(e));
        const int value = original[std::size_t(e)];
        session.select(selector, other ? (value == 0 ? 1 : value - 1) : value);
    }
}

// Commits the other values and back, so that both saves are what a commit leaves (a commit also
// clears one byte the fake game sets), then starts afresh with b as the save and a as its one
// kept copy.
int prepare(const QString &dir)
{
    const FakeGame game(gameRoot(dir));
    if (!game.isValid() || !QDir().mkpath(appDir(dir))) {
        err() << "cannot build the fake game: " << game.errorString() << "\n";
        return 1;
    }
    const auto commit = [](Session &s, bool other) {
        selectOther(s.session, other);
        const WriteOutcome out = s.session.commit();
        if (out.message)
            err() << "a commit failed: " << out.message->text << "\n";
        return !out.message;
    };
    QByteArray a;
    QByteArray b;
    {
        Session first(dir);
        if (!commit(first, true))
            return 1;
        b = readFile(game.savePath());
        if (!commit(first, false))
            return 1;
        a = readFile(game.savePath());
    }
    if (!QDir(appDir(dir) + QStringLiteral("/backup")).removeRecursively())
        return 1;
    Session second(dir);
    if (!commit(second, true) || readFile(game.savePath()) != b)
        return 1;
    if (a == b || !writeFile(dir + QStringLiteral("/a"), a) || !writeFile(dir + QStringLiteral("/b"), b)) {
        err() << "cannot keep the two saves\n";
        return 1;
    }
    return 0;
}

int commitLoop(const QString &dir, qint64 count)
{
    Session s(dir);
    // Each commit changes the save: the first writes the values the save does not hold.
    const bool startWithB = readFile(savePath(dir)) != readFile(dir + QStringLiteral("/b"));
    for (qint64 n = 0; count < 0 || n < count; ++n) {
        selectOther(s.session, (n % 2 == 0) == startWithB);
        if (const WriteOutcome out = s.session.commit(); out.message) {
            err() << "commit: " << out.message->text << "\n";
            return 1;
        }
    }
    return 0;
}

int restoreLoop(const QString &dir, qint64 count)
{
    Session s(dir);
    for (qint64 n = 0; count < 0 || n < count; ++n) {
        const QByteArray current = readFile(savePath(dir));
        QString chosen;
        for (const savebackuplist::KeptCopy &copy : s.session.keptCopies()) {
            if (copy.unusable.isEmpty() && readFile(copy.path) != current) {
                chosen = copy.path;
                break;
            }
        }
        if (chosen.isEmpty()) {
            err() << "no kept copy differs from the save\n";
            return 1;
        }
        if (const WriteOutcome out = s.session.restoreKeptCopy(chosen); out.message) {
            err() << "restore: " << out.message->text << "\n";
            return 1;
        }
    }
    return 0;
}

int check(const QString &dir)
{
    const QByteArray a = readFile(dir + QStringLiteral("/a"));
    const QByteArray b = readFile(dir + QStringLiteral("/b"));
    const QByteArray save = readFile(savePath(dir));
    int faults = 0;
    if (save != a && save != b) {
        err() << "torn save: " << save.size() << " bytes, neither a nor b\n";
        ++faults;
    }
    Session s(dir);
    // A copy the window shows as unusable cannot be chosen; every other one must be whole.
    for (const savebackuplist::KeptCopy &copy : s.session.keptCopies()) {
        if (!copy.unusable.isEmpty())
            continue;
        const QByteArray bytes = readFile(copy.path);
        if (bytes != a && bytes != b) {
            err() << "listed copy " << copy.path << " (" << bytes.size() << " bytes) is neither a nor b\n";
            ++faults;
        }
    }
    return faults ? 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        err() << "usage: varnow-killprobe prepare|commit|restore|check <dir> [count]\n";
        return 2;
    }
    const QString dir = QDir(args[2]).absolutePath();
    const qint64 count = args.size() > 3 ? args[3].toLongLong() : -1;
    if (args[1] == u"prepare")
        return prepare(dir);
    if (args[1] == u"commit")
        return commitLoop(dir, count);
    if (args[1] == u"restore")
        return restoreLoop(dir, count);
    if (args[1] == u"check")
        return check(dir);
    err() << "unknown mode " << args[1] << "\n";
    return 2;
}
