#include "appicon.h"
#include "fonts.h"
#include "foundgame.h"
#include "gamesearch.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "paths.h"
#include "programfolder.h"
#include "qttranslation.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Before the first window or box: their standard buttons read 是/否/确定/取消.
    qttranslation::install(app);
    fonts::install();
    QApplication::setWindowIcon(appIcon());

    // The program keeps its own files beside itself, addressed as AppDir + "\name".
    const programfolder::Found folder = programfolder::programFolder();
    if (folder.problem) {
        MessageBoxSink().show(*folder.problem);
        return 1;
    }
    const QString appDir = folder.appDir;
    // Drive letters in lu.dat name folders of the player's Wine prefixes, listed before the
    // first load within a bound and without Steam's lists of libraries (files of any size);
    // the search reads those, and sets every prefix when it ends.
    const gamesearch::Places places = gamesearch::Places::fromEnvironment();
    paths::setWinePrefixes(gamesearch::winePrefixes(places));
    MessageBoxSink messages;
    MainWindow window(appDir, messages);
    messages.setParent(&window);
    QObject::connect(&window, &MainWindow::endRequested, &app, &QApplication::quit, Qt::QueuedConnection);

    window.startUp();
    window.show();

    // The games a launcher keeps, looked for off the window's thread once it is on screen.
    searchAfterFirstFrame(&window, places, [&window](const QList<gamesearch::Game> &games) { window.offerFoundGame(games); });
    return app.exec();
}
