#pragma once

#include <QChar>
#include <QString>
#include <array>
#include <string_view>

// The four path boxes that the one file chooser serves. Each "…" button writes its number
// into Form1's hidden Text8 (ChooserTarget); "确定" reads it back to know which box to fill.
namespace chooser {

struct Target {
    int number;                  // the text the button writes into Text8
    int button;                  // CommandN of Form1
    int box;                     // TextN of Form1 that "确定" fills
    std::u16string_view message; // shown when the chooser's path is empty
};

inline constexpr std::u16string_view askExecutable = u"请选择执行文件路径";
inline constexpr std::u16string_view askSave = u"请选择记录文件路径";

// The picture boxes ask for the "executable" too: the window was designed that way.
inline constexpr std::array<Target, 4> targets = {{
    {1, 6, 7, askExecutable},
    {2, 2, 1, askSave},
    {3, 8, 9, askExecutable},
    {4, 12, 10, askExecutable},
}};

// "确定" compares the number with 2 first, then 1, 3 and 4.
inline constexpr std::array<int, 4> comparisonOrder = {2, 1, 3, 4};

constexpr const Target *find(int number)
{
    for (const Target &t : targets) {
        if (t.number == number)
            return &t;
    }
    return nullptr;
}

static_assert(find(1)->button == 6 && find(1)->box == 7, "the game executable: Command6 fills Text7");
static_assert(find(2)->button == 2 && find(2)->box == 1, "the save file: Command2 fills Text1");
static_assert(find(3)->button == 8 && find(3)->box == 9, "the portrait: Command8 fills Text9");
static_assert(find(4)->button == 12 && find(4)->box == 10, "the background: Command12 fills Text10");
static_assert(find(0) == nullptr && find(5) == nullptr, "Text8 starts as \"Text8\", which selects no box");
static_assert(find(3)->message == askExecutable && find(4)->message == askExecutable);

inline QString message(const Target &t)
{
    return QString::fromUtf16(t.message.data(), qsizetype(t.message.size()));
}

// Text8 read as a decimal number; a text that is no number reads as 0.
int targetNumber(const QString &text);

// The chosen file's path: the folder joined with the file's name. A root folder ("C:\" on
// the game's platform, "/" here) already ends with its separator and is joined directly;
// any other folder gets one separator in between.
QString joinPath(const QString &folder, const QString &fileName, QChar separator);

} // namespace chooser
