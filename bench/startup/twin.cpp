// The content twin: the editor's main window as plain widgets, built from the description
// that the editor probe wrote of its first frame (design.h). Same captions, fonts, positions,
// colours, selector positions and the one shown preview, decoded at start-up as the editor
// does; no settings, no save file, no selectors' logic. It is the editor's own floor.

#include "firstframe.h"
#include "fonts.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include <cstdio>

namespace {

QRect rectOf(const QJsonValue &value)
{
    const QJsonArray r = value.toArray();
    return QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt());
}

// The font string is the QFont::toString form that design.h writes; fromString's result is not
// checked, so an unparsable string leaves the default font.
QFont fontOf(const QJsonValue &value)
{
    QFont font;
    font.fromString(value.toString());
    return font;
}

// Builds one child of the given parent, chosen by "kind"; a missing or unknown kind gives a plain
// QFrame, the same fallback design.h uses when it describes a widget.
QWidget *make(const QJsonObject &d, QWidget *parent)
{
    const QString kind = d["kind"].toString();
    const QString caption = d["caption"].toString();
    QWidget *widget = nullptr;
    if (kind == "button" || kind == "radio") {
        // The cast gives both branches of the conditional the common type QAbstractButton.
        QAbstractButton *button = kind == "radio" ? static_cast<QAbstractButton *>(new QRadioButton(caption, parent))
                                                  : new QPushButton(caption, parent);
        button->setChecked(d["checked"].toBool());
        widget = button;
    } else if (kind == "text") {
        auto *box = new QLineEdit(caption, parent);
        box->setMaxLength(d["maxLength"].toInt());
        widget = box;
    } else if (kind == "scroll") {
        const QJsonArray range = d["range"].toArray();
        // The description records no orientation, so every bar is made horizontal.
        auto *bar = new QScrollBar(Qt::Horizontal, parent);
        bar->setRange(range[0].toInt(), range[1].toInt());
        bar->setValue(range[2].toInt());
        widget = bar;
    } else if (kind == "label") {
        auto *label = new QLabel(caption, parent);
        label->setWordWrap(d["wrap"].toBool());
        label->setAlignment(Qt::Alignment(d["align"].toInt()));
        // The picture is a resource name, and loading it here makes the twin decode the preview at
        // start-up as the editor does.
        if (d.contains("picture"))
            label->setPixmap(QPixmap(d["picture"].toString()));
        widget = label;
    } else {
        widget = new QFrame(parent);
    }
    // Geometry, font, state and colours are set the same way for every kind, after the
    // kind-specific part.
    widget->setGeometry(rectOf(d["geometry"]));
    widget->setFont(fontOf(d["font"]));
    widget->setEnabled(d["enabled"].toBool());
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, QColor(d["text"].toString()));
    // The background is filled only when the editor's child filled its own; otherwise the window's
    // fill shows through.
    if (d.contains("fill")) {
        palette.setColor(QPalette::Window, QColor(d["fill"].toString()));
        widget->setAutoFillBackground(true);
    }
    widget->setPalette(palette);
    return widget;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_startup_twin <description.json>\n");
        return 2;
    }
    QApplication app(argc, argv);
    fonts::install();

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // Content that is not a JSON object reads as an empty object, which gives an empty window with
    // no children rather than an error.
    const QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();

    QWidget window;
    window.setWindowTitle(top["title"].toString());
    window.setFont(fontOf(top["font"]));
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(top["fill"].toString()));
    window.setPalette(palette);
    // The window always fills its background, because describeWindow always records the window's
    // fill.
    window.setAutoFillBackground(true);
    window.setGeometry(rectOf(top["geometry"]));
    // Children are made in the order of the array, which is the editor's stacking order, so later
    // ones lie above earlier ones.
    for (const QJsonValue &child : top["children"].toArray())
        make(child.toObject(), &window);

    // No follow-up action is given, so the process ends right after writing its line, which
    // reports how many children were described.
    firstframe::Watcher watcher(&window, [&] { return "children=" + QByteArray::number(top["children"].toArray().size()); });
    window.show();
    return app.exec();
}
