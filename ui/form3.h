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
class Form3 : public QWidget {
    Q_OBJECT
public:
    Form3(QString appDir, MessageSink &sink, QWidget *parent = nullptr);

    // Shows the one Form3 kept in `current`, creating it when there is none; an open one
    // is only raised, its list is not reloaded.
    static Form3 *showSingle(QPointer<Form3> &current, const QString &appDir, MessageSink &sink, QWidget *parent);

private:
    void addRecord();

    QString m_appDir;
    MessageSink &m_sink;

    QPlainTextEdit *m_list;      // Text1
    QLabel *m_characterLabel;    // Label1
    QLineEdit *m_character;      // Text3
    QLabel *m_codeLabel;         // Label2
    QLineEdit *m_code;           // Text2
    QPushButton *m_add;          // Command2
    QPushButton *m_exit;         // Command1
};
