#include "foundgame.h"

#include "singlewindow.h"

#include "escapeclose.h"
#include "message.h"

#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class AfterFirstFrame : public QObject {
public:
    AfterFirstFrame(QWidget *window, std::function<void()> start) : QObject(window), m_start(std::move(start))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The frame goes out in the same pass as the top-level's paint event: a zero timer
        // posted from it runs after the frame.
        if (event->type() == QEvent::Paint && !m_started) {
            m_started = true;
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { m_start(); });
        }
        return false;
    }

private:
    std::function<void()> m_start;
    bool m_started = false;
};

} // namespace

void afterFirstFrame(QWidget *window, std::function<void()> start)
{
    new AfterFirstFrame(window, std::move(start));
}

FoundChoices::FoundChoices(const finding::Offer &offer, QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Window)
    , m_choices(offer.choices)
{
    setObjectName(QStringLiteral("foundChoices"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(offer.question.title);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(offer.question.text, this);
    text->setWordWrap(true);
    layout->addWidget(text);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("foundList"));
    for (const finding::Choice &choice : m_choices) {
        auto *line = new QListWidgetItem(finding::choiceText(choice), m_list);
        line->setToolTip(line->text());   // shortened in its middle when wider than the list
    }
    m_list->setCurrentRow(-1);
    // As wide as the main window at most, so that the list comes up over it; a longer line is
    // shortened in its middle (its folders' ends and the file names stay) and shown whole as
    // its tool tip.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setTextElideMode(Qt::ElideMiddle);
    m_list->setMinimumWidth(std::min(mainWindow->width() - 40, m_list->sizeHintForColumn(0) + 40));
    layout->addWidget(m_list);
    m_useButton = new QPushButton(QStringLiteral("使用"), this);
    m_useButton->setObjectName(QStringLiteral("useFound"));
    // Nothing is chosen for the player: the button waits for a line.
    m_useButton->setEnabled(false);
    layout->addWidget(m_useButton);
    closeOnEscape(this);

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) { m_useButton->setEnabled(row >= 0); });
    connect(m_list, &QListWidget::itemActivated, this, &FoundChoices::handOver);
    connect(m_useButton, &QPushButton::clicked, this, &FoundChoices::handOver);
}

void FoundChoices::handOver()
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_choices.size())
        return;
    const finding::Choice choice = m_choices[row];
    close();
    emit chosen(choice);
}

void showOffer(const finding::Offer &offer, QWidget *mainWindow, MessageSink &messages,
               std::function<void(const finding::Choice &)> taken)
{
    if (offer.choices.size() == 1) {
        // "Yes" only fills the two boxes: Enter takes it.
        if (messages.offer(offer.question))
            taken(offer.choices.first());
        return;
    }
    auto *list = new FoundChoices(offer, mainWindow);
    QObject::connect(list, &FoundChoices::chosen, mainWindow, std::move(taken));
    list->adjustSize();
    centreOver(list, mainWindow);
    list->show();
    list->activateWindow();
}
