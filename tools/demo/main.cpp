// First-run demo: when the editor's AppDir has no lu.dat yet, builds a fake game install
// beside it (<AppDir>/../demo-game) and writes lu.dat so the editor opens with slot 1 of
// the demo save loaded. An existing lu.dat is the user's choice and stays as it is.

#include "fakegame.h"
#include "paths.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    const QStringList args = app.arguments();
    if (args.size() != 2) {
        err << "usage: varnow-demo <AppDir>\n";
        return 2;
    }
    const QString appDir = QDir::cleanPath(QDir(args[1]).absolutePath());
    const QString nativeAppDir = QDir::toNativeSeparators(appDir);

    if (QFileInfo::exists(paths::fsPath(paths::appFile(nativeAppDir, settings::fileName), paths::WinePrefixes()))) {
        out << "lu.dat already exists in " << nativeAppDir << "; left it as it is.\n";
        return 0;
    }
    if (!QDir().mkpath(appDir)) {
        err << "cannot create the folder " << nativeAppDir << "\n";
        return 1;
    }

    const QString gameRoot = QDir::cleanPath(appDir + QStringLiteral("/../demo-game"));
    const bool reused = QFileInfo::exists(gameRoot);
    // Reuse keeps what the user changed in the demo game and only restores missing files.
    const FakeGame game(gameRoot, {.keepExisting = true});
    if (!game.isValid()) {
        err << "cannot build the demo game: " << game.errorString() << "\n";
        return 1;
    }

    if (const std::optional<Message> failure = settings::write(nativeAppDir, QDir::toNativeSeparators(game.savePath()),
                                                               QDir::toNativeSeparators(game.executablePath()))) {
        err << failure->text << "\n";
        return 1;
    }
    out << (reused ? "Reused the demo game in " : "Created a demo game in ") << QDir::toNativeSeparators(gameRoot)
        << " and pointed " << QDir::toNativeSeparators(appDir + QStringLiteral("/lu.dat")) << " at its save file.\n";
    return 0;
}
