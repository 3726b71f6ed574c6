// varnow-choosershot <home> <picture.png>: draws the file chooser as a player whose game runs
// under Wine sees it: the game the search found is the drive list's choice, and the names too
// long for the lists are shortened in their middle, one of them shown whole as its tool tip. <home> is a new folder that stands for
// the player's home, and the picture shows its path; the README's picture is taken with a
// home of its own in a private mount namespace, on a screen that shows tool tips:
//
//   unshare -m sh -c 'mount -t tmpfs tmpfs /home &&
//       xvfb-run tools/varnow-choosershot /home/player docs/chooser.png'

#include "drivelist.h"
#include "filechooser.h"
#include "fonts.h"
#include "messagebox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QListWidget>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    fonts::install();
    QTextStream err(stderr);
    if (app.arguments().size() != 3) {
        err << "usage: varnow-choosershot <home> <picture.png>\n";
        return 2;
    }
    const QString home = app.arguments()[1];
    if (QFileInfo::exists(home)) {
        err << home << " exists: give a new folder\n";
        return 1;
    }
    const QString game = home + QStringLiteral("/.wine/drive_c/Program Files (x86)/Varnow");
    const QString save = game + QStringLiteral("/save");
    bool made = QDir().mkpath(save + QStringLiteral("/Screenshots and replays")) && QDir().mkpath(game + QStringLiteral("/media"));
    for (const char *name : {"VARNOW00.SAV", "VARNOW00_before_editing.SAV"}) {
        QFile file(save + u'/' + QLatin1String(name));
        made = made && file.open(QIODevice::WriteOnly);
    }
    if (!made) {
        err << "cannot make the folders in " << home << "\n";
        return 1;
    }
    const QList<drivelist::Drive> drives = drivelist::drives(
        {{QDir::toNativeSeparators(game), QDir::toNativeSeparators(game + QStringLiteral("/VarnowCustomOfficer.exe")),
          QStringLiteral("Wine")}});

    MessageBoxSink sink;
    FileChooser chooser(ChooserTarget::Save, nullptr, sink, save, drives);
    chooser.move(0, 0);
    chooser.show();
    QTimer::singleShot(500, &app, [&] {
        // The pointer resting at the end of the shortened "Program Files (x86)": its tool tip
        // hides none of the other names.
        auto *folders = chooser.findChild<QListWidget *>(QStringLiteral("Dir1"));
        const QList<QListWidgetItem *> items = folders->findItems(QStringLiteral("Program Files (x86)"), Qt::MatchExactly);
        if (!items.isEmpty()) {
            const QRect row = folders->visualItemRect(items.first());
            const QPoint at(row.right() - 30, row.center().y());
            QHelpEvent event(QEvent::ToolTip, at, folders->viewport()->mapToGlobal(at));
            QCoreApplication::sendEvent(folders->viewport(), &event);
        }
    });
    QTimer::singleShot(1500, &app, [&] {
        // The screen, not the window: the tool tip is a window of its own.
        const QRect frame = chooser.geometry();
        const bool saved = chooser.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                               .save(app.arguments()[2]);
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
