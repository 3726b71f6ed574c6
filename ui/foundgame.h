#pragma once

#include "finding.h"

#include <QWidget>
#include <functional>

class MessageSink;
class QListWidget;
class QPushButton;

// Runs `start` once `window` has shown its first frame: the search for the game must never
// delay it, and on a busy machine a second thread does.
void afterFirstFrame(QWidget *window, std::function<void()> start);

// The list of what the search found, when it found more than one thing to offer: each line a
// save with its game (or one of them), none chosen. "使用" hands the chosen line over and closes
// the list; Esc or the close box takes none.
class FoundChoices : public QWidget {
    Q_OBJECT
public:
    FoundChoices(const finding::Offer &offer, QWidget *mainWindow);

signals:
    void chosen(const finding::Choice &choice);

private:
    void handOver();

    QList<finding::Choice> m_choices;
    QListWidget *m_list = nullptr;
    QPushButton *m_useButton = nullptr;
};

// Shows the session's offer: one choice as one question (`taken` runs on "yes"), several in
// a FoundChoices list (`taken` runs with the line the player takes). Nothing is taken unasked.
void showOffer(const finding::Offer &offer, QWidget *mainWindow, MessageSink &messages,
               std::function<void(const finding::Choice &)> taken);
