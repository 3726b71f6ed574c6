#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <QtCore/qnamespace.h>

class QLineEdit;
class QListWidget;
class QWidget;

// Parts of the file chooser that stand on their own: how its lists
// keep every name readable in the window's small, fixed layout.
namespace chooser {

// An item's level in the folder tree (an int; none is level 0), drawn as its indent.
inline constexpr int levelRole = Qt::UserRole + 1;

// A name too long for the list is shortened in its middle ("Progr…(x86)", "Progr…Data"),
// never its indent, and shown whole in a tool tip. Rows are two pixels taller than the font
// says: the Song face reports one pixel below the baseline and draws its underscore there,
// so a row of text only (a file; folders are as tall as their icons) cut every underscore off.
void showWholeNames(QListWidget *list);

// The drive list's entries are as wide as the window's design; its open list is as wide
// as its longest entry, and the chosen entry's whole label and folder are its tool tip.
void showWholeNames(QComboBox *drives);

// An entry's shorter label (a QString), for a face too narrow for its whole label.
inline constexpr int shortLabelRole = Qt::UserRole + 2;

// A drop-down list whose face reads in the window's narrow design, where the style would cut
// the chosen entry's end off unmarked: the whole label where it fits, else the entry's shorter
// label, shortened in its middle as the folder lists do where even that is too long. The face
// leaves the entries' icon out: the text needs the room more.
class ElidedComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    // The chosen entry as the face shows it.
    QString faceText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int faceWidth() const;
};

// A path box shows its whole text as its tool tip.
void showWholeText(QLineEdit *box);

} // namespace chooser
