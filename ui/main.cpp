#include "appicon.h"
#include "fonts.h"
#include "mainwindow.h"
#include "messagebox.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    fonts::install();
    QApplication::setWindowIcon(appIcon());

    // The program keeps its own files beside itself, addressed as AppDir + "\name".
    const QString appDir = QDir::toNativeSeparators(QApplication::applicationDirPath());
    MessageBoxSink messages;
    MainWindow window(appDir, messages);
    messages.setParent(&window);
    QObject::connect(&window, &MainWindow::endRequested, &app, &QApplication::quit, Qt::QueuedConnection);

    window.startUp();
    window.show();
    return app.exec();
}
