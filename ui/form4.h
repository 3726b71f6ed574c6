#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

// The about window: a borderless picture with the program's name, version and credit on
// a light blue label. Modeless; a click on the picture or the label closes it.
class Form4 : public QWidget {
    Q_OBJECT
public:
    explicit Form4(QWidget *parent = nullptr);

    // Shows the one Form4 kept in `current`, creating it when there is none.
    static Form4 *showSingle(QPointer<Form4> &current, QWidget *parent);

    // The credit: the program's name and version first, then the maker's lines.
    static QString caption();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_image;   // Image1
    QLabel *m_label;   // Label6
};
