#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class MessageSink;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The list of the characters in mingzi.txt, with a way to add one. A modeless window that
// deletes itself when closed: every opening reads the table afresh.
class CharacterTable : public QWidget {
    Q_OBJECT
public:
    CharacterTable(QString appDir, MessageSink &sink, QWidget *parent = nullptr);

    // Shows the one table window kept in `current`, creating it when there is none; an open
    // one is only raised, its list is not reloaded.
    static CharacterTable *showSingle(QPointer<CharacterTable> &current, const QString &appDir, MessageSink &sink, QWidget *parent);

signals:
    // A record (the character and its code) went into mingzi.txt.
    void recordAdded(const QString &record);

private:
    void buildControls();
    void addRecord();

    QString m_appDir;
    MessageSink &m_sink;

    QPlainTextEdit *m_list = nullptr;          // Text1
    QLabel *m_characterLabel = nullptr;        // Label1
    QLineEdit *m_characterBox = nullptr;       // Text3
    QLabel *m_codeLabel = nullptr;             // Label2
    QLineEdit *m_codeBox = nullptr;            // Text2
    QPushButton *m_addButton = nullptr;        // Command2
    QPushButton *m_exitButton = nullptr;       // Command1
};
