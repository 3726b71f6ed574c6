#pragma once

#include "editingsession.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The officer library: the cards in the folder beside the program (AppDir\武将库), each with
// its portrait, its name and its main values. A double click brings a card into the shown
// slot; a card dragged out of the list carries its file, which the main window takes as it
// takes a card dropped from a file manager. A view over the session's listing.
class CardLibraryWindow : public QWidget {
    Q_OBJECT
public:
    CardLibraryWindow(const EditingSession &session, QWidget *parent);

    static CardLibraryWindow *showSingle(QPointer<CardLibraryWindow> &current, const EditingSession &session,
                                         QWidget *parent);

    // Lists the folder again (after an export into it).
    void refresh();

signals:
    // The player chose this card (its path as the program names it) for the shown slot.
    void cardChosen(const QString &path);

private:
    void chooseCurrent();

    const EditingSession &m_session;
    QLabel *m_folder;
    QListWidget *m_list;
    QPushButton *m_takeButton;
};
