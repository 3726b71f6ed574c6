#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;

// The about window: a borderless picture with the program's name, version and credit on
// a light blue label. Modeless; a click on the picture or the label closes it.
class AboutWindow : public QWidget {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget *parent = nullptr);

    // Shows the one about window kept in `current`, creating it when there is none.
    static AboutWindow *showSingle(QPointer<AboutWindow> &current, QWidget *parent);

    // The credit: the program's name and version first, then the maker's lines.
    static QString caption();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_picture;   // Image1
    QLabel *m_credit;    // Label6
};
