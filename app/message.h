#pragma once

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

// One message box worth of feedback: an operation returns it, the window shows it.
struct Message {
    QString text;
    QString title;
    // Pictures (JPEG or BMP bytes) the box shows under its text: what a question is about.
    QList<QByteArray> pictures = {};

    friend bool operator==(const Message &, const Message &) = default;
};

// Where the windows send their messages. The real sink shows a modal box with an
// OK button and no icon; tests record instead.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void show(const Message &message) = 0;
    // A yes/no question; true only for "yes" ("no" is the default answer).
    virtual bool ask(const Message &question) = 0;
    // A yes/no question whose "yes" is the default answer: for an offer that "yes" only fills
    // in and that the player can change at once, so that Enter takes it.
    virtual bool offer(const Message &question) { return ask(question); }
};

namespace messages {
inline const QString errorTitle = QStringLiteral("错误");
inline const QString okTitle = QStringLiteral("OK");
// Paths in a message use the system's one separator. The program forms game and program
// paths with backslashes ("media\data\model\") and joins them to folders the system
// names with "/", so one path could show both.
inline QString withSystemSeparators(QString text)
{
    const QChar separator = QDir::separator();
    return text.replace(u'\\', separator).replace(u'/', separator);
}
// A failure: every one carries the same title.
inline Message error(const QString &text) { return Message{withSystemSeparators(text), errorTitle}; }
// Every operation that needs a path box asks for it with the same words.
inline const Message emptySavePath = error(QStringLiteral("请先填写游戏存档文件的路径！"));
inline const Message emptyGamePath = error(QStringLiteral("请先填写游戏执行文件的路径！"));
}
