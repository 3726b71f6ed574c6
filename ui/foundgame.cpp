#include "foundgame.h"

#include "message.h"

#include <QLineEdit>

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
