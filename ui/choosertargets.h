#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <string_view>

// The four path boxes of the main window that the one file chooser serves. Each "…" button
// opens the chooser for its box; the chooser hands the chosen file back with the target, and
// the main window puts it into that box.
// The officer card import is served too: it has no box, and its list shows only cards.
enum class ChooserTarget { GameExecutable, Save, Portrait, Background, Card };

namespace chooser {

struct Target {
    ChooserTarget target;
    std::u16string_view message;   // shown when the chooser's path is empty at "确定"
    bool onlyCards = false;        // the file list shows only officer cards
};

inline constexpr std::u16string_view askExecutable = u"请选择执行文件路径";
inline constexpr std::u16string_view askSave = u"请选择记录文件路径";
inline constexpr std::u16string_view askCard = u"请选择武将卡";

// The picture boxes ask for the "executable" too: the window was designed that way.
inline constexpr std::array<Target, 5> targets = {{
    {ChooserTarget::GameExecutable, askExecutable},
    {ChooserTarget::Save, askSave},
    {ChooserTarget::Portrait, askExecutable},
    {ChooserTarget::Background, askExecutable},
    {ChooserTarget::Card, askCard, true},
}};
// The targets a "…" button beside a path box serves: all but the card.
constexpr std::size_t pathBoxTargets = 4;

constexpr const Target &find(ChooserTarget target)
{
    return targets.at(std::size_t(target));
}

static_assert([] {
    for (std::size_t i = 0; i < targets.size(); ++i) {
        if (std::size_t(targets[i].target) != i)
            return false;
    }
    return true;
}(), "row i of the table is target i");
static_assert(find(ChooserTarget::Save).message == askSave);
static_assert(find(ChooserTarget::Portrait).message == askExecutable
              && find(ChooserTarget::Background).message == askExecutable);

// The names the file list shows for the target: every file, or only the cards.
QStringList nameFilters(ChooserTarget target);

inline QString message(ChooserTarget target)
{
    const std::u16string_view text = find(target).message;
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// The chosen file's path: the folder joined with the file's name. A root folder ("C:\" on
// the game's platform, "/" here) already ends with its separator and is joined directly;
// any other folder gets one separator in between.
QString joinPath(const QString &folder, const QString &fileName, QChar separator);

} // namespace chooser
