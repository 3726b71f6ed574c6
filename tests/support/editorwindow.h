#pragma once

// The main window on a fake game and a temporary AppDir, for the window tests. Header only:
// the tests that include it link editor_ui; editor_testsupport itself does not.

#include "appdirfixture.h"
#include "fakegame.h"
#include "formchild.h"
#include "mainwindow.h"
#include "mainwindowdesign.h"
#include "recordingsink.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using mainwindowdesign::BoxRole;
using mainwindowdesign::ButtonRole;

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
    // The controls by their role; the design table gives each one's object name.
    QLineEdit *box(BoxRole role) const { return get<QLineEdit>(QLatin1String(mainwindowdesign::box(role).name)); }
    QPushButton *button(ButtonRole role) const
    {
        return get<QPushButton>(QLatin1String(mainwindowdesign::button(role).name));
    }
    // A name box by its position, 1..4.
    QLineEdit *nameBox(int position) const
    {
        return get<QLineEdit>(QLatin1String(mainwindowdesign::nameBoxes.at(std::size_t(position - 1)).name));
    }
    QPushButton *browseButton(ChooserTarget target) const
    {
        return get<QPushButton>(QLatin1String(mainwindowdesign::browseButton(target).name));
    }
    QPushButton *importButton(pictures::Region region) const
    {
        return get<QPushButton>(QLatin1String(mainwindowdesign::pictureRows[std::size_t(region)].importButton.name));
    }
    QPushButton *restoreButton(pictures::Region region) const
    {
        return get<QPushButton>(QLatin1String(mainwindowdesign::pictureRows[std::size_t(region)].restoreButton.name));
    }
    QRadioButton *slotButton(int slot) const { return get<QRadioButton>(mainwindowdesign::slotButtonName(slot)); }
    QScrollBar *selector(selectors::Selector s) const { return get<QScrollBar>(mainwindowdesign::selectorName(s)); }
    // The label that shows a selector's value.
    QLabel *valueLabel(selectors::Selector s) const
    {
        return get<QLabel>(QLatin1String(mainwindowdesign::selectorDesign(s).valueLabel));
    }
    QLabel *label(const QString &name) const { return get<QLabel>(name); }

    void click(QAbstractButton *button) const { QTest::mouseClick(button, Qt::LeftButton); }
    void click(ButtonRole role) const { click(button(role)); }
    void chooseSlot(int slot) const { click(slotButton(slot)); }
};
