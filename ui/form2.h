#pragma once

#include "drivelist.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class MessageSink;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The file chooser shared by the four "…" buttons of the main window: a drive list, a
// folder list and a file list. It fills the main window's path box that Form1's hidden
// Text8 names when "确定" is pressed, so one open chooser serves whichever button was
// clicked last. A modeless window that deletes itself when closed: every opening after a
// close starts fresh.
class Form2 : public QWidget {
    Q_OBJECT
public:
    // `mainWindow` holds Text8 and the path boxes (found by their names).
    Form2(QWidget *mainWindow, MessageSink &sink, QList<drivelist::Drive> drives = drivelist::drives());

    // Shows the one Form2 kept in `current`, creating it when there is none; an open one
    // keeps its folder and its path box.
    static Form2 *showSingle(QPointer<Form2> &current, QWidget *mainWindow, MessageSink &sink);

    // The folder the folder and file lists show (native separators).
    QString folder() const { return m_folder; }
    // Moves the folder list, and with it the file list, to `path`; false when it is no folder.
    bool setFolder(const QString &path);

private:
    void buildControls();
    void driveChosen(int index);
    void folderActivated(QListWidgetItem *item);
    void fileClicked(QListWidgetItem *item);
    void fileActivated(QListWidgetItem *item);
    void handOver();
    QLineEdit *mainBox(int number) const;

    QWidget *m_main;
    MessageSink &m_sink;
    QList<drivelist::Drive> m_drives;
    QString m_folder;

    QComboBox *m_drive = nullptr;    // Drive1
    QListWidget *m_dir = nullptr;    // Dir1
    QListWidget *m_file = nullptr;   // File1
    QLineEdit *m_path = nullptr;     // Text1
    QPushButton *m_ok = nullptr;     // Command1
};
