#pragma once

#include "editingsession.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class MessageSink;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QPushButton;
class WriteNote;

// The kept copies of the current save: when each was kept, its size and which slots differ
// from the save as it is, and putting the chosen one back (after the save as it is is kept
// too). A view over the session; the listing and the restore are the session's.
class SaveBackupWindow : public QWidget {
    Q_OBJECT
public:
    SaveBackupWindow(EditingSession &session, MessageSink &messages, QWidget *parent);

    static SaveBackupWindow *showSingle(QPointer<SaveBackupWindow> &current, EditingSession &session,
                                        MessageSink &messages, QWidget *parent);
    // The save box's context menu gets an entry that opens the window.
    static void addToContextMenu(QLineEdit *savePathBox, std::function<void()> open);

    void refresh();

signals:
    // A copy was put back: the main window shows the chosen slot as the save now holds it.
    void slotReread(const SlotShow &shown);

private:
    void restoreChosen();

    EditingSession &m_session;
    MessageSink &m_messages;
    QLabel *m_owner;
    QTreeWidget *m_list;
    QPushButton *m_restoreButton;
    WriteNote *m_note;
};
