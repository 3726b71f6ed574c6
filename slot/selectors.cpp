/*
 * Turns selector positions into the text the window shows and builds the notes for loaded values
 * beyond a range. Every range, heading and maximum comes from the header's table through info()
 * and maximum(), so text() asserts the position lies within that range before it picks a table.
 */
#include "selectors.h"

#include "stringview.h"

namespace selectors {

namespace {

// Roster row v, or row v of the table that follows the roster.
template <std::size_t N>
QString rosterOr(int v, const std::array<std::u16string_view, N> &extra)
{
    // With rosterSize 42, appearance 43 is past the roster and reads customBodies[1]; a range's
    // end matches its extra table's last row.
    if (v < rosterSize)
        return OfficerRoster().at(v).displayName;
    return toQString(extra.at(std::size_t(v - rosterSize)));
}

} // namespace

QString heading(int selector)
{
    return toQString(info(selector).heading);
}

QString text(int selector, int v)
{
    Q_ASSERT(v >= 0 && v <= maximum(selector));
    switch (selector) {
    case Appearance:
    case Voice:
        return rosterOr(v, customBodies);
    case Weapon:
    case Moveset:
        return rosterOr(v, weaponTypes);
    case Gender:
        return toQString(genders.at(std::size_t(v)));
    case Costume:
        // Only costume 0 has words; 1..6 show as plain numbers.
        return v == 0 ? toQString(keepCostume) : QString::number(v);
    default:
        return QString::number(v);
    }
}

std::optional<QString> modelStem(int appearanceValue)
{
    if (appearanceValue < 0 || appearanceValue >= rosterSize)
        return std::nullopt;
    return OfficerRoster().at(appearanceValue).modelStem;
}

QString outOfRangeText(int value)
{
    return QStringLiteral("%1（超出范围）").arg(value);
}

QString outOfRangeMark(int value)
{
    return QStringLiteral("%1！").arg(value);
}

std::optional<Message> outOfRangeMessage(int slot, const QList<OutOfRange> &values)
{
    if (values.isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const OutOfRange &v : values)
        parts.append(QStringLiteral("%1 %2（最大 %3）").arg(heading(v.selector)).arg(v.value).arg(maximum(v.selector)));
    return Message{QStringLiteral("自建武将%1的存档中有超出范围的值：%2。\n这些选择条没有移动；不移动它们，确认修改时原值照样写回。")
                       .arg(slot)
                       .arg(parts.join(QStringLiteral("、"))),
                   QStringLiteral("注意")};
}

} // namespace selectors
