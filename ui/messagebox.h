#pragma once

#include "message.h"

class QWidget;

// The real message sink: a modal box with the title, the text, an OK button and no icon.
class MessageBoxSink : public MessageSink {
public:
    explicit MessageBoxSink(QWidget *parent = nullptr) : m_parent(parent) {}
    void show(const Message &message) override;
    bool ask(const Message &question) override;
    bool offer(const Message &question) override;
    void setParent(QWidget *parent) { m_parent = parent; }

private:
    QWidget *m_parent;
};
