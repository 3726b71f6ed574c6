// varnow-cardshot <library.png> [<main.png>]: draws the officer library as a player sees it
// (run with QT_QPA_PLATFORM=offscreen): three officers of a fake game exported into the
// library, one of them a 新男 and one a 新女 with their pictures; and, when asked, the main
// window with the library's buttons.

#include "cardlibrarywindow.h"
#include "codepage.h"
#include "editingsession.h"
#include "fakegame.h"
#include "fonts.h"
#include "mainwindow.h"
#include "recordingsink.h"
#include "savelayout.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

namespace {

// ReadWrite opens the file without truncating it, so only the bytes at offset change; the result
// is true only if every byte was written.
bool writeAt(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) && file.write(bytes) == bytes.size();
}

// Invented officers: the slot and the name's Shift JIS codes.
struct CardOfficer {
    int slot;
    const char *nameHex;
};
// Each name is 8 bytes, padded with zero bytes, and goes into slots 1, 2 and 4; slot 3 keeps the
// fake game's own data.
constexpr CardOfficer officers[] = {{1, "97D1959700000000"}, {2, "949290CE00000000"}, {4, "8D5D8C8E90E10000"}};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    fonts::install();
    QTextStream err(stderr);
    // The program accepts either the library picture alone or that picture plus the main window's.
    if (app.arguments().size() < 2 || app.arguments().size() > 3) {
        err << "usage: varnow-cardshot <library.png> [<main.png>]\n";
        return 2;
    }
    QTemporaryDir dir;
    const FakeGame game(dir.filePath(QStringLiteral("Varnow")));
    const QString appDir = QDir::toNativeSeparators(dir.filePath(QStringLiteral("varnow-editor")));
    QFile table(dir.filePath(QStringLiteral("varnow-editor/mingzi.txt")));
    // The app folder is made before the table is opened because mingzi.txt lives inside it; the
    // table is one line ended by CRLF, and the session below is opened only after it is written.
    bool ready = game.isValid() && QDir().mkpath(appDir) && table.open(QIODevice::WriteOnly)
                 && table.write(*codepage::encode(QStringLiteral("林97D1风9597雪90E1月8C8E白9492石90CE江8D5D")) + "\r\n") > 0;
    table.close();
    EditingSession session(appDir);
    session.setGamePath(QDir::toNativeSeparators(game.executablePath()));
    session.changeSavePath(QDir::toNativeSeparators(game.savePath()));
    // Once ready is false, the && skips every later write and export, though chooseSlot still runs
    // for each officer.
    for (const CardOfficer &officer : officers) {
        ready = ready && writeAt(game.savePath(), savelayout::offsetOf(officer.slot, savelayout::nameField),
                                 QByteArray::fromHex(officer.nameHex));
        session.chooseSlot(officer.slot);
        ready = ready && !session.exportCardToLibrary().message;
    }
    if (!ready) {
        err << "cannot prepare the game and its cards\n";
        return 1;
    }
    CardLibraryWindow library(session, nullptr);
    library.show();
    RecordingSink sink;
    std::unique_ptr<MainWindow> window;
    if (app.arguments().size() == 3) {
        // This writes the save path and the executable path, joined by 〓 and ended by CRLF, before
        // the main window is built.
        QFile luDat(dir.filePath(QStringLiteral("varnow-editor/lu.dat")));
        if (!luDat.open(QIODevice::WriteOnly)
            || luDat.write(*codepage::encode(QDir::toNativeSeparators(game.savePath()) + QStringLiteral("〓")
                                             + QDir::toNativeSeparators(game.executablePath()))
                           + "\r\n") <= 0) {
            err << "cannot write lu.dat\n";
            return 1;
        }
        luDat.close();
        window = std::make_unique<MainWindow>(appDir, sink);
        window->startUp();
        window->show();
    }
    // The grab waits 300 ms so that both windows have been shown; a failure to save either picture
    // exits with 1.
    QTimer::singleShot(300, &app, [&] {
        bool saved = library.grab().save(app.arguments()[1]);
        // The window exists only when three arguments were given, so arguments()[2] is present.
        if (window)
            saved = saved && window->grab().save(app.arguments()[2]);
        app.exit(saved ? 0 : 1);
    });
    return app.exec();
}
