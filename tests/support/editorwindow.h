#pragma once

// The main window on a fake game and a temporary AppDir, for the window tests. Header only:
// the tests that include it link editor_ui; editor_testsupport itself does not.

#include "appdirfixture.h"
#include "fakegame.h"
#include "formchild.h"
#include "mainwindow.h"
#include "recordingsink.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

struct EditorWindow {
    QTemporaryDir gameRoot;
    FakeGame game{gameRoot.path()};
    FakeAppDir appDir;
    RecordingSink sink;
    std::unique_ptr<MainWindow> window;

    // The lu.dat line naming the fake game's save and executable.
    QString gameLuDat() const { return game.savePath() + QStringLiteral("〓") + game.executablePath(); }

    // Starts on the AppDir as it stands (no lu.dat unless the test wrote one).
    void open()
    {
        create();
        start();
    }
    // Starts with lu.dat holding this line.
    void openWithLuDat(const QString &line)
    {
        appDir.writeLuDat(line);
        open();
    }
    // Starts with lu.dat naming the fake game's save and executable.
    void openOnGame() { openWithLuDat(gameLuDat()); }

    // The two halves of open(), for a fixture that sets the window up before it starts.
    void create() { window = std::make_unique<MainWindow>(appDir.path(), sink); }
    void start()
    {
        window->startUp();
        window->show();
    }

    // The main window's own control: only its direct children count, so a child window's
    // control of the same name (the chooser's Text1) is never taken for it.
    template <typename T> T *get(const QString &name) const
    {
        T *widget = window->findChild<T *>(name, Qt::FindDirectChildrenOnly);
        if (!widget)
            qFatal("no control %s", qPrintable(name));
        return widget;
    }
    QLineEdit *text(int n) const { return get<QLineEdit>(QStringLiteral("Text%1").arg(n)); }
    QPushButton *command(int n) const { return get<QPushButton>(QStringLiteral("Command%1").arg(n)); }
    QRadioButton *option(int n) const { return get<QRadioButton>(QStringLiteral("Option%1").arg(n)); }
    QScrollBar *scroll(int n) const { return get<QScrollBar>(QStringLiteral("HScroll%1").arg(n)); }
    QLabel *label(const QString &name) const { return get<QLabel>(name); }

    void click(int command) const { QTest::mouseClick(this->command(command), Qt::LeftButton); }
    void chooseSlot(int slot) const { QTest::mouseClick(option(slot), Qt::LeftButton); }
};
