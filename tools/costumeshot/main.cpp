// varnow-costumeshot <picture.png>: draws the costume progress window as a player sees it after a
// swap whose backup was never taken (run with QT_QPA_PLATFORM=offscreen). The runner runs
// for real on a script that names a player's folders which do not exist here.

#include "copyruns.h"
#include "costumeprogress.h"
#include "fonts.h"
#include "scriptlauncher.h"
#include "scripttext.h"
#include "textfile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    fonts::install();
    QTextStream err(stderr);
    if (app.arguments().size() != 2) {
        err << "usage: varnow-costumeshot <picture.png>\n";
        return 2;
    }
    QTemporaryDir dir;
    const QString appDir = QStringLiteral("/home/player/varnow-editor");
    const QString gameDir = QStringLiteral("/home/player/Games/Varnow/");
    QStringList scripts;
    for (int script = 0; script < 3; ++script) {
        scripts.append(dir.path() + QStringLiteral("/fuzhuang%1.bat").arg(script + 1));
        const QString line = costume::swapLine(appDir, gameDir, QStringLiteral("sunian"), 3, script);
        if (textfile::replaceWithLine(scripts.back(), line) != textfile::WriteResult::Ok) {
            err << "cannot write the scripts\n";
            return 1;
        }
    }
    QWidget owner;
    auto *launcher = new costume::RunnerLauncher(QStringLiteral(EDITOR_RUNNER), nullptr);
    CopyRuns runs(launcher);
    QObject::connect(&runs, &CopyRuns::runStarted, &owner,
                     [&owner, &runs](const RunShow &run) { CostumeProgress::watch(runs, run, &owner); });
    if (launcher->start(scripts, costume::RunnerJob::Run::Swap)) {
        err << "cannot start the runner\n";
        return 1;
    }
    launcher->waitForJobs(30000);
    QTimer::singleShot(500, &app, [&] {
        auto *window = owner.findChild<CostumeProgress *>();
        const bool saved = window && window->grab().save(app.arguments()[1]);
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
