/*
 * Works out how the editor searches for the game, what it offers for empty save and game boxes,
 * which folder the file chooser opens in, and how a choice reads as a list line. offer goes
 * through the saves, then the games, and adds each through addOnce, which drops choices that are
 * empty or already listed. A single choice becomes a yes/no question built line by line, while
 * several share one fixed heading. chooserFolder tries each fallback in turn: the last folder used
 * for the box, the box's own path, the first save, the first game, and finally the current folder.
 */
#include "finding.h"

#include "paths.h"
#include "saverecognise.h"

#include <QDir>
#include <QFileInfo>

namespace finding {

// The search gets saverecognise's layout test and minimum length, so a file counts as a save under
// the same rule the recogniser applies.
gamesearch::Limits limits()
{
    gamesearch::Limits limits;
    limits.isSave = saverecognise::fitsSaveLayout;
    limits.saveLength = saverecognise::minimumLength;
    return limits;
}

namespace {

// Exact folder match, and the first matching game wins; with no match the result is empty, so the
// choice carries no game path.
QString executableOf(const Result &found, const QString &gameFolder)
{
    for (const Game &game : found.games) {
        if (game.folder == gameFolder)
            return game.executable;
    }
    return QString();
}

// The launcher is not compared, so when two choices have the same pair of paths, the first
// launcher seen is kept.
void addOnce(QList<Choice> &choices, const Choice &choice)
{
    if (choice.savePath.isEmpty() && choice.gamePath.isEmpty())
        return;
    for (const Choice &c : std::as_const(choices)) {
        if (c.savePath == choice.savePath && c.gamePath == choice.gamePath)
            return;
    }
    choices.append(choice);
}

} // namespace

std::optional<Offer> offer(const Result &found, const QString &savePath, const QString &gamePath)
{
    // A box that already holds a path is never filled, so its part of every choice stays empty.
    const bool fillSave = savePath.isEmpty();
    const bool fillGame = gamePath.isEmpty();
    QList<Choice> choices;
    // Each save with its game, then each game without a save: a player who has saves wants one.
    if (fillSave) {
        for (const Save &save : found.saves)
            addOnce(choices, {save.path, fillGame ? executableOf(found, save.gameFolder) : QString(), save.launcher});
    }
    if (fillGame) {
        for (const Game &game : found.games) {
            // While saves are being offered, a game with a save folder gets no game-only choice; a
            // game without one still does.
            if (!fillSave || game.saveFolder.isEmpty())
                addOnce(choices, {QString(), game.executable, game.launcher});
        }
    }
    if (choices.isEmpty())
        return std::nullopt;
    // With one choice, the message is built line by line, and a blank line comes before the
    // closing question.
    if (choices.size() == 1) {
        const Choice &only = choices.first();
        QStringList lines;
        lines.append(only.savePath.isEmpty() ? QStringLiteral("在%1的文件夹中找到了游戏：").arg(only.launcher)
                                             : QStringLiteral("在%1的文件夹中找到了游戏的存档：").arg(only.launcher));
        if (!only.savePath.isEmpty())
            lines.append(QStringLiteral("存档：%1").arg(only.savePath));
        if (!only.gamePath.isEmpty())
            lines.append(only.savePath.isEmpty() ? only.gamePath : QStringLiteral("游戏：%1").arg(only.gamePath));
        lines.append(QString());
        lines.append(only.savePath.isEmpty() ? QStringLiteral("使用这个游戏执行文件吗？") : QStringLiteral("使用这个存档吗？"));
        return Offer{{lines.join(u'\n'), QStringLiteral("找到游戏")}, choices};
    }
    return Offer{{QStringLiteral("找到了下面这些游戏和存档，请选择要使用的一个（也可以都不选）："), QStringLiteral("找到游戏")}, choices};
}

QString chooserFolder(const QString &boxText, const ChooserVisit &last, const paths::WinePrefixes &prefixes,
                      const Result &found, bool saveBox)
{
    // A player who looked for a picture in a folder of their own looks there for the next one.
    if (!last.folder.isEmpty() && last.boxText == boxText && QFileInfo(last.folder).isDir())
        return last.folder;
    if (!boxText.isEmpty()) {
        QString path = QFileInfo(paths::fsPath(boxText, prefixes)).absoluteFilePath();
        // Climbs to the parent until a folder exists, so with only C:/a present, C:/a/b/x.sav ends
        // at C:/a; a root is its own parent, which ends the loop.
        while (!QFileInfo(path).isDir()) {
            const QString up = QFileInfo(path).path();
            if (up == path)
                break;
            path = up;
        }
        if (QFileInfo(path).isDir())
            return QDir::toNativeSeparators(path);
    }
    if (saveBox && !found.saves.isEmpty())
        return QDir::toNativeSeparators(QFileInfo(QDir::fromNativeSeparators(found.saves.first().path)).path());
    if (!found.games.isEmpty())
        return found.games.first().folder;
    return QDir::toNativeSeparators(QDir::currentPath());
}

// The launcher goes in brackets, then the save and game parts follow, two spaces apart; an empty
// part is left out.
QString choiceText(const Choice &choice)
{
    QStringList parts;
    if (!choice.savePath.isEmpty())
        parts.append(QStringLiteral("存档：") + choice.savePath);
    if (!choice.gamePath.isEmpty())
        parts.append(QStringLiteral("游戏：") + choice.gamePath);
    return QStringLiteral("（%1）").arg(choice.launcher) + parts.join(QStringLiteral("  "));
}

} // namespace finding
