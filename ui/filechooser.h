#pragma once

#include "choosertargets.h"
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
// folder list and a file list. "确定" hands the chosen path over with the target the chooser
// serves, so one open chooser serves whichever button was clicked last. A modeless window
// that deletes itself when closed: every opening after a close starts fresh.
class FileChooser : public QWidget {
    Q_OBJECT
public:
    // The lists start at `startFolder` (the session's finding::chooserFolder), or at the
    // process's current folder when it is empty or no folder.
    FileChooser(ChooserTarget target, QWidget *mainWindow, MessageSink &sink, const QString &startFolder = QString(),
                QList<drivelist::Drive> drives = drivelist::drives());

    // Shows the one chooser kept in `current`, creating it when there is none, for `target`;
    // an open one keeps its folder and its path and serves the new target from now on.
    static FileChooser *showSingle(QPointer<FileChooser> &current, ChooserTarget target, QWidget *mainWindow,
                                   MessageSink &sink, const QString &startFolder = QString(),
                                   const QList<drivelist::Drive> &drives = drivelist::drives());

    ChooserTarget target() const { return m_target; }

    // The folder the folder and file lists show (native separators).
    QString folder() const { return m_folder; }
    // Moves the folder list, and with it the file list, to `path`; false when it is no folder.
    bool setFolder(const QString &path);

signals:
    // "确定" with a path: the path, exactly as the chooser's box holds it, for the target's box.
    void fileChosen(ChooserTarget target, const QString &path);
    // The lists moved to `folder` while serving the target's box, or an open chooser in
    // `folder` began to serve it.
    void folderShown(ChooserTarget target, const QString &folder);

private:
    void buildControls();
    // Each drive list entry's tool tip: the folder it opens for the box served.
    void showDriveFolders();
    void driveChosen(int index);
    void folderActivated(QListWidgetItem *item);
    void fileClicked(QListWidgetItem *item);
    void fileActivated(QListWidgetItem *item);
    void handOver();

    ChooserTarget m_target;
    MessageSink &m_sink;
    QList<drivelist::Drive> m_drives;
    QString m_folder;

    QComboBox *m_driveList = nullptr;    // Drive1
    QListWidget *m_folderList = nullptr; // Dir1
    QListWidget *m_fileList = nullptr;   // File1
    QLineEdit *m_pathBox = nullptr;      // Text1
    QPushButton *m_okButton = nullptr;   // Command1
};
