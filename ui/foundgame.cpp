#include "foundgame.h"

#include "drivelist.h"
#include "message.h"
#include "paths.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

namespace {

class SearchAfterFirstFrame : public QObject {
public:
    SearchAfterFirstFrame(QWidget *window, const gamesearch::Places &places,
                          std::function<void(const QList<gamesearch::Game> &)> found)
        : QObject(window)
        , m_places(places)
        , m_found(std::move(found))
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
            QTimer::singleShot(0, this, [this] { start(); });
        }
        return false;
    }

private:
    void start()
    {
        auto *search = new GameSearch(m_places, {}, this);
        connect(search, &GameSearch::finished, this, [this, search] {
            paths::setWinePrefixes(search->result().prefixes);
            drivelist::setFoundGames(search->result().games);
            if (m_found)
                m_found(search->result().games);
        });
    }

    gamesearch::Places m_places;
    std::function<void(const QList<gamesearch::Game> &)> m_found;
    bool m_started = false;
};

} // namespace

void searchAfterFirstFrame(QWidget *window, const gamesearch::Places &places,
                           std::function<void(const QList<gamesearch::Game> &)> found)
{
    new SearchAfterFirstFrame(window, places, std::move(found));
}

void offerFoundGame(QLineEdit *gamePathBox, const QList<gamesearch::Game> &games, MessageSink &messages)
{
    if (!gamePathBox->text().isEmpty() || games.size() != 1)
        return;
    const gamesearch::Game &game = games.first();
    const Message question{QStringLiteral("在%1的文件夹中找到了游戏：\n%2\n\n使用这个游戏执行文件吗？").arg(game.launcher, game.executable),
                           QStringLiteral("找到游戏")};
    if (messages.ask(question))
        gamePathBox->setText(game.executable);
}
