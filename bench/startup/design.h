#pragma once

// The main window as it looks at its first frame, written down as JSON so that the content
// twin can show the same window without any of the editor's logic. The editor probe writes
// it (bench_startup_editor --describe FILE); the twin reads it. Only what is on screen is
// described: the window (title, size, position, font, background) and every visible child
// (kind, geometry, font, caption, colours, state), the shown preview by its resource name.

#include <QAbstractButton>
#include <QFile>
#include <QFrame>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWidget>

#include "datafiles.h"

namespace design {

inline QJsonArray rectJson(const QRect &r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

inline QJsonObject describe(QWidget *child)
{
    QJsonObject d;
    d["geometry"] = rectJson(child->geometry());
    d["font"] = child->font().toString();
    d["text"] = child->palette().color(QPalette::WindowText).name();
    if (child->autoFillBackground())
        d["fill"] = child->palette().color(QPalette::Window).name();
    d["enabled"] = child->isEnabled();
    if (auto *button = qobject_cast<QAbstractButton *>(child)) {
        d["kind"] = qobject_cast<QRadioButton *>(child) ? "radio" : "button";
        d["caption"] = button->text();
        d["checked"] = button->isChecked();
    } else if (auto *box = qobject_cast<QLineEdit *>(child)) {
        d["kind"] = "text";
        d["caption"] = box->text();
        d["maxLength"] = box->maxLength();
    } else if (auto *bar = qobject_cast<QScrollBar *>(child)) {
        d["kind"] = "scroll";
        d["range"] = QJsonArray{bar->minimum(), bar->maximum(), bar->value()};
    } else if (auto *label = qobject_cast<QLabel *>(child)) {
        d["kind"] = "label";
        d["caption"] = label->text();
        d["wrap"] = label->wordWrap();
        d["align"] = int(label->alignment());
        // The previews are Image1(n), showing the compiled-in picture n.
        const QRegularExpressionMatch preview = QRegularExpression(QStringLiteral("^Image1\\((\\d+)\\)$")).match(child->objectName());
        if (preview.hasMatch() && !label->pixmap().isNull())
            d["picture"] = datafiles::preview(preview.captured(1).toInt());
    } else {
        d["kind"] = "frame";
    }
    return d;
}

// The window and its visible children, in creation order (which is their stacking order).
inline QByteArray describeWindow(QWidget *window)
{
    QJsonObject top;
    top["title"] = window->windowTitle();
    top["geometry"] = rectJson(window->geometry());
    top["font"] = window->font().toString();
    top["fill"] = window->palette().color(QPalette::Window).name();
    QJsonArray children;
    for (QWidget *child : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisibleTo(window))
            children.append(describe(child));
    }
    top["children"] = children;
    return QJsonDocument(top).toJson(QJsonDocument::Compact);
}

} // namespace design
