// varnow-backupshot <picture.png>: draws the save backups window as a player sees it (run with
// QT_QPA_PLATFORM=offscreen): a fake game's save written in two runs of the editor, so two
// copies of its own, and one copy an earlier version kept by the file name alone.

#include "editingsession.h"
#include "fakegame.h"
#include "fonts.h"
#include "recordinglauncher.h"
#include "recordingsink.h"
#include "savebackupwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {

// One run of the editor: slot 1 read, its life moved by `step`, committed.
bool commitRun(const QString &appDir, const FakeGame &game, int step)
{
    EditingSession session(appDir);
    session.setGamePath(QDir::toNativeSeparators(game.executablePath()));
    session.changeSavePath(QDir::toNativeSeparators(game.savePath()));
    session.chooseSlot(1);
    session.select(selectors::Life, session.position(selectors::Life) + step);
    session.useScriptLauncher(new RecordingLauncher);
    return !session.commit().message;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    fonts::install();
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "usage: varnow-backupshot <picture.png>\n";
        return 2;
    }
    QTemporaryDir dir;
    const FakeGame game(dir.filePath(QStringLiteral("Varnow")));
    const QString appDir = QDir::toNativeSeparators(dir.filePath(QStringLiteral("varnow-editor")));
    // A copy an earlier version kept straight in backup/, named by the save's file name only.
    const QString oldCopy = dir.filePath(QStringLiteral("varnow-editor/backup/VARNOW00.SAV.20261120-214502"));
    if (!game.isValid() || !QDir().mkpath(QFileInfo(oldCopy).path()) || !QFile::copy(game.savePath(), oldCopy) || !commitRun(appDir, game, -10) || !commitRun(appDir, game, -5)) {
        err << "cannot prepare the save and its copies\n";
        return 1;
    }
    EditingSession session(appDir);
    session.changeSavePath(QDir::toNativeSeparators(game.savePath()));
    RecordingSink sink;
    SaveBackupWindow window(session, sink, nullptr);
    window.show();
    QTimer::singleShot(300, &app, [&] { app.exit(window.grab().save(app.arguments()[1]) ? 0 : 1); });
    return app.exec();
}
