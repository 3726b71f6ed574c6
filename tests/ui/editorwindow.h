#pragma once

#include "appdirfixture.h"
#include "fakegame.h"
#include "form1.h"
#include "recordingsink.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <memory>

// The main window on a fake game and a temporary AppDir, with its controls found by name.
struct EditorWindow {
    QTemporaryDir gameRoot;
    FakeGame game{gameRoot.path()};
    FakeAppDir appDir;
    RecordingSink sink;
    std::unique_ptr<Form1> window;

    // Starts with lu.dat naming the fake game's save and executable.
    void open()
    {
        appDir.writeLuDat(game.savePath() + QStringLiteral("〓") + game.executablePath());
        window = std::make_unique<Form1>(appDir.path(), sink);
        window->startUp();
        window->show();
    }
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
};
