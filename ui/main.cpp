#include "appicon.h"
#include "fonts.h"
#include "mainwindow.h"
#include "messagebox.h"
#include "programstart.h"
#include "qttranslation.h"
#include "screenfit.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // At the largest scale at which the main window fits the screen.
    const screenfit::Application scaled(argc, argv, MainWindow::clientSize());
    QApplication &app = scaled.app();
    // Before the first window or box: their standard buttons read 是/否/确定/取消.
    qttranslation::install(app);
    // A portable folder carries a CJK face for systems that have none.
    fonts::install(QCoreApplication::applicationDirPath() + QStringLiteral("/fonts"));
    QApplication::setWindowIcon(appIcon());

    // The program keeps its own files beside itself, addressed as AppDir + "\name".
    const programfolder::Found folder = programstart::appDir();
    if (folder.problem) {
        MessageBoxSink().show(*folder.problem);
        return 1;
    }
    MessageBoxSink messages;
    MainWindow window(folder.appDir, messages);
    messages.setParent(&window);
    QObject::connect(&window, &MainWindow::endRequested, &app, &QApplication::quit, Qt::QueuedConnection);

    // The player's Wine prefixes are listed before the paths in lu.dat are first loaded; the
    // game and its saves are looked for once the window is on screen.
    window.startUp(programstart::playerPlaces());
    window.show();
    return app.exec();
}
