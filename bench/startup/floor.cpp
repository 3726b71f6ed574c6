// The start-up floor: a bare window with one label of Chinese text, under the editor's
// font set-up, so it pays for the same CJK font as the editor.

#include "firstframe.h"
#include "fonts.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    fonts::install();

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("自建武将修改器"), &window));
    firstframe::Watcher watcher(&window, nullptr);

    window.show();
    return app.exec();
}
