#pragma once

#include <QWidget>

// A control of a form found by name, through nested widgets; stops the test when there is none.
template <typename T> T *child(QWidget *form, const char *name)
{
    T *widget = form->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}

// A control of a form found by its row of the form's design table.
template <typename T, typename Row> T *child(QWidget *form, const Row &design)
    requires requires { design.name; }
{
    return child<T>(form, design.name);
}
