#pragma once

#include "message.h"

#include <QList>
#include <functional>

// A message sink for tests: records every message instead of showing a modal box.
class RecordingSink : public MessageSink {
public:
    void show(const Message &message) override { messages.append(message); }
    bool ask(const Message &question) override
    {
        questions.append(question);
        // A modal question runs the event loop: what may happen while the player reads it.
        if (whileAsking)
            whileAsking();
        return answer;
    }
    QStringList texts() const
    {
        QStringList result;
        for (const Message &m : messages)
            result.append(m.text);
        return result;
    }
    QList<Message> messages;
    bool answer = false;          // the answer to every question
    QList<Message> questions;
    std::function<void()> whileAsking;
};
